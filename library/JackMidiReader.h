// One MIDI input read through the JACK API itself. RtMidi's JACK input keeps every byte after an
// unfinished system-exclusive message until an F7 comes, which may be never, so the program's inputs
// on a JACK server take the server's events as they are and assemble them with their own rule.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Keel/Core/DeviceClock.h"
#include "library/JackClient.h"

typedef struct _jack_port jack_port_t;

namespace vlm {

// Threads: construction, listing, open, close and destruction on one thread (the UI thread); the
// event handler on JACK's process thread, where it must neither block for long nor allocate.
class JackMidiReader {
public:
  // The bytes of one event of the open port, and the time of its frame: the server's frame time, and where
  // that frame falls on the device clock.
  using EventHandler = void (*)(const uint8_t* bytes, size_t size, const keel::DeviceTime& time, void* user);

  // Lists through the process's helper client (see JackHelper); the input's own client joins the server at
  // the first OpenPort and stays. Throws std::runtime_error without a running server (none is started).
  JackMidiReader(const std::string& clientName, EventHandler handler, void* user);
  ~JackMidiReader();
  JackMidiReader(const JackMidiReader&) = delete;
  JackMidiReader& operator=(const JackMidiReader&) = delete;

  // The server's MIDI sources ("client:port"), in the server's order.
  unsigned PortCount();
  std::string PortName(unsigned index); // throws std::out_of_range for an index beyond the count
  // The server's MIDI destinations, likewise: a caller that lists both ways needs no second client.
  std::vector<std::string> Destinations();
  // Registers an input of that name and connects the source at index to it; throws on failure.
  void OpenPort(unsigned index, const std::string& portName);
  void ClosePort();
  bool IsPortOpen() const { return mPort.load(std::memory_order_acquire) != nullptr; }

  // Called on JACK's notification thread when a connection of the open port goes (its source's program
  // left the server, or someone took the connection away); it must do no blocking work there.
  using SourceGoneHandler = void (*)(void* user);
  void SetSourceGoneHandler(SourceGoneHandler handler, void* user);

private:
  // The input's own client on the running server, with its callbacks; throws without a server.
  void OpenClient();
  static int Process(uint32_t frames, void* self);
  static void PortConnect(uint32_t a, uint32_t b, int connect, void* self);

  std::string mClientName;
  JackClient mClient; // from the first open on; in the server's cycles while the port is open
  std::atomic<jack_port_t*> mPort{nullptr};
  EventHandler mHandler;
  void* mUser;
  std::atomic<SourceGoneHandler> mGoneHandler{nullptr};
  std::atomic<void*> mGoneUser{nullptr};
};

} // namespace vlm
