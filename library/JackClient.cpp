// JACK clients in generations: a loss heard by one ends the generation of all.
#include "library/JackClient.h"

#include <jack/jack.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "common/Logger.h"

namespace vlm {
namespace {

std::atomic<uint64_t> gGeneration{1}; // of the clients opened now
std::atomic<uint64_t> gLastGone{0};   // the last generation whose server went away
std::atomic<int> gClosesWaiting{0};   // closes that did not return in time and have not since

// A close takes a few round trips to the server; a loaded machine may take a second or two.
constexpr auto kCloseLimit = std::chrono::seconds(5);

void RaiseTo(std::atomic<uint64_t>& value, uint64_t wanted) {
  uint64_t seen = value.load(std::memory_order_acquire);
  while (seen < wanted && !value.compare_exchange_weak(seen, wanted, std::memory_order_acq_rel))
    ;
}

} // namespace

uint64_t JackServerGeneration() noexcept {
  return gGeneration.load(std::memory_order_acquire);
}

void NoteJackServerGone(uint64_t generation) noexcept {
  if (generation == 0)
    return;
  RaiseTo(gLastGone, generation);
  // Clients opened from now on belong to the next server.
  RaiseTo(gGeneration, generation + 1);
}

bool JackServerGone(uint64_t generation) noexcept {
  return generation != 0 && generation <= gLastGone.load(std::memory_order_acquire);
}

uint64_t LastGoneJackServer() noexcept {
  return gLastGone.load(std::memory_order_acquire);
}

bool CloseJackClientWithin(std::function<void()> close) {
  struct Close {
    std::mutex lock;
    std::condition_variable done;
    bool returned = false;
    bool late = false;
  };
  auto state = std::make_shared<Close>();
  std::thread closing;
  try {
    closing = std::thread([state, close = std::move(close)] {
      close();
      std::lock_guard<std::mutex> guard(state->lock);
      state->returned = true;
      if (state->late) {
        gClosesWaiting.fetch_sub(1, std::memory_order_acq_rel);
        GetLogger().Log("JACK: the close that waited has returned");
      }
      state->done.notify_all();
    });
  } catch (const std::exception&) {
    return false; // no thread to close on: the client is let go
  }
  {
    std::unique_lock<std::mutex> guard(state->lock);
    if (!state->done.wait_for(guard, kCloseLimit, [&] { return state->returned; })) {
      state->late = true;
      gClosesWaiting.fetch_add(1, std::memory_order_acq_rel);
      GetLogger().Log("JACK: a client's close has not returned in %d s (libjack waits on its own lock); no "
                      "JACK client is opened or closed until it does",
                      int(std::chrono::duration_cast<std::chrono::seconds>(kCloseLimit).count()));
      closing.detach();
      return false;
    }
  }
  closing.join(); // it has returned: nothing of it stays behind
  return true;
}

bool JackCloseWaits() noexcept {
  return gClosesWaiting.load(std::memory_order_acquire) > 0;
}

JackClient::JackClient(const std::string& name) {
  if (JackCloseWaits())
    return; // the open would wait on the close's lock
  // The generation is taken before the client exists: a loss heard meanwhile then ends it too.
  const uint64_t generation = JackServerGeneration();
  mClient = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
  if (!mClient)
    return;
  mGeneration = generation;
  jack_on_shutdown(mClient, &JackClient::ServerShutDown,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(generation)));
}

JackClient::JackClient(JackClient&& other) noexcept
    : mClient(std::exchange(other.mClient, nullptr)), mGeneration(std::exchange(other.mGeneration, 0)),
      mActive(std::exchange(other.mActive, false)) {}

JackClient& JackClient::operator=(JackClient&& other) noexcept {
  if (this != &other) {
    Close();
    mClient = std::exchange(other.mClient, nullptr);
    mGeneration = std::exchange(other.mGeneration, 0);
    mActive = std::exchange(other.mActive, false);
  }
  return *this;
}

bool JackClient::Activate() {
  if (!mClient || ServerGone())
    return false;
  mActive = jack_activate(mClient) == 0;
  return mActive;
}

void JackClient::Deactivate() {
  if (mActive && !ServerGone())
    jack_deactivate(mClient);
  mActive = false;
}

void JackClient::Close() {
  if (!mClient)
    return;
  if (!ServerGone()) {
    Deactivate(); // out of the cycles in any case: nothing of the process is called from them any more
    if (!JackCloseWaits())
      CloseJackClientWithin([client = mClient] { jack_client_close(client); });
  }
  mClient = nullptr;
  mActive = false;
}

namespace {

// The server a client opened now joins: JACK_DEFAULT_SERVER, else the default one.
std::string DefaultServerName() {
  const char* named = std::getenv("JACK_DEFAULT_SERVER");
  return named && *named ? named : "default";
}

} // namespace

bool JackServerAnswers() {
  std::string server = DefaultServerName();
  std::replace(server.begin(), server.end(), '/', '_');
  const std::string owner = std::getenv("JACK_PROMISCUOUS_SERVER") ? "" : "_" + std::to_string(geteuid());
  const std::string path = "/dev/shm/jack_" + server + owner + "_0";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socketFd < 0)
    return false;
  // A full backlog (EAGAIN) still means a server is there; a socket left by a killed one refuses.
  const bool answers =
      connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
  close(socketFd);
  return answers;
}

namespace {

struct Helper {
  JackClient client;
  std::string server; // the name it joined under
  pid_t process;      // a forked child has the client but none of its threads
};
std::mutex gHelperLock;
Helper* gHelper = nullptr; // closed only at the program's end while its server lives (see JackHelper)

} // namespace

JackHelper TheJackHelper() {
  std::lock_guard<std::mutex> guard(gHelperLock);
  if (gHelper && gHelper->client.ServerGone()) {
    delete gHelper; // let go unclosed
    gHelper = nullptr;
  }
  const std::string server = DefaultServerName();
  if (gHelper && (gHelper->process != getpid() || gHelper->server != server))
    gHelper = nullptr; // not this process's, or of another server: left as it is
  if (!gHelper) {
    JackClient opened("Velmora ports");
    if (!opened)
      return {};
    gHelper = new Helper{std::move(opened), server, getpid()};
  }
  return {gHelper->client.Get(), gHelper->client.Generation()};
}

void CloseTheJackHelper() {
  std::lock_guard<std::mutex> guard(gHelperLock);
  if (gHelper && gHelper->process == getpid())
    delete gHelper; // closed, or let go when its server went away
  gHelper = nullptr;
}

void JackClient::ServerShutDown(void* generation) {
  NoteJackServerGone(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(generation)));
}

} // namespace vlm
