// A client of the JACK server that the process opened, and what the process has heard of that server's
// going. libjack crashes when a client of a server that went away is deactivated or closed once a client of
// a new server exists, and which of the process's clients hears of the loss first depends on libjack's
// threads. So the news is shared: clients are opened in generations, a loss that any client hears ends its
// generation, and every client of an ended generation is let go without another call into libjack.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

typedef struct _jack_client jack_client_t;

namespace vlm {

// The generation that a client opened now belongs to.
uint64_t JackServerGeneration() noexcept;
// The server of that generation went away. Any thread, libjack's notification threads included.
void NoteJackServerGone(uint64_t generation) noexcept;
bool JackServerGone(uint64_t generation) noexcept;
// The last generation whose server went away (0 for none), for a watcher that compares it with the last it
// saw.
uint64_t LastGoneJackServer() noexcept;

// Whether a JACK server of the default name listens at its socket, knocked at the way libjack checks for
// a server before it opens a client: no client joins the server. A server that is shutting down has
// stopped listening before it tells its clients.
bool JackServerAnswers();

// libjack's close of a client cancels the client's notification thread, and one cancelled while it takes in
// news of another client coming or going leaves the library's lock taken for good: that close and every
// later open and close in the process would wait for ever. So a close runs on a thread of its own and its
// caller waits a few seconds at most. While a close has not returned, no client is opened or closed: what
// would be closed leaves the server's cycles and is let go.
// Runs close so; false when it has not returned in time (it may still). Any thread.
bool CloseJackClientWithin(std::function<void()> close);
// A close that has not returned in time is still waiting.
bool JackCloseWaits() noexcept;

// Threads: opening, activation, closing and destruction on one thread at a time; Get and ServerGone on any.
class JackClient {
public:
  JackClient() = default;
  // Joins the running server (none is started); empty without one, or while a close waits.
  explicit JackClient(const std::string& name);
  ~JackClient() { Close(); }
  JackClient(JackClient&& other) noexcept;
  JackClient& operator=(JackClient&& other) noexcept;
  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  jack_client_t* Get() const noexcept { return mClient; }
  uint64_t Generation() const noexcept { return mGeneration; }
  explicit operator bool() const noexcept { return mClient != nullptr; }
  // The client's server went away: nothing may be asked of the client any more.
  bool ServerGone() const noexcept { return mClient && JackServerGone(mGeneration); }

  // Into the server's cycles; false when the server refused.
  bool Activate();
  // Out of the cycles: the process callback has run for the last time when this returns. Nothing for a
  // client that is not in them, or whose server went away.
  void Deactivate();
  // Out of the cycles and closed, or let go unclosed (a few bytes) when its server went away or while a
  // close waits.
  void Close();

private:
  static void ServerShutDown(void* generation);

  jack_client_t* mClient = nullptr;
  uint64_t mGeneration = 0;
  bool mActive = false;
};

// The process's one client on the JACK server for what needs a client but neither ports nor the server's
// cycles: lists of ports and their connections, connections made, the server's frame time and buffer size.
// It stays for the life of the process, since libjack can hang for good in a client's close while other
// clients come and go on the server; a use after its server went away opens one on the next server.
struct JackHelper {
  jack_client_t* client = nullptr; // null without a server
  uint64_t generation = 0;
  // Neither missing nor of a server that went away: it may be asked.
  bool Usable() const noexcept { return client && !JackServerGone(generation); }
};
// Any thread, one at a time; a client that joins the server is opened only while none is usable.
JackHelper TheJackHelper();
// At the program's end, once nothing reads through the helper any more: it leaves the server.
void CloseTheJackHelper();

} // namespace vlm
