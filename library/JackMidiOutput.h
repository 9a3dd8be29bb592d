// A MIDI output on the JACK server as the program's output clients offer it: destinations listed through
// a client that stays out of the server's cycles, and the port's own client (a JackMidiWriter) made when
// the port opens and gone when it closes, so that an output keeps off the cycles while it is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/JackMidiWriter.h"

namespace vlm {

// Threads: all on one thread, but Send, which one other thread may call while the port stays open.
class JackMidiOutput {
public:
  // The server's MIDI destinations, in its order, from the caller's listing client.
  using Destinations = std::function<std::vector<std::string>()>;

  JackMidiOutput(std::string clientName, Destinations destinations);

  unsigned PortCount() const;
  std::string PortName(unsigned index) const; // throws std::out_of_range for an index beyond the count
  // Opens portName connected to the destination at index, closing the port open before; throws on failure.
  void OpenPort(unsigned index, const std::string& portName);
  void ClosePort() { mWriter.reset(); }
  bool IsPortOpen() const { return mWriter.has_value(); }
  // Nothing while closed; throws std::runtime_error when the message does not fit beside what waits.
  void Send(const uint8_t* bytes, size_t size);

private:
  std::string mClientName;
  Destinations mDestinations;
  std::optional<JackMidiWriter> mWriter;
};

} // namespace vlm
