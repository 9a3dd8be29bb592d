/*
 * Keeps at most one JackMidiWriter, for the open port. The destination list is asked of the
 * callback anew at each PortCount and PortName call, so an index follows the server's order at
 * that moment. Send passes bytes to the writer, or does nothing while no port is open.
 */
#include "library/JackMidiOutput.h"

#include <stdexcept>
#include <utility>

namespace vlm {

JackMidiOutput::JackMidiOutput(std::string clientName, Destinations destinations)
    : mClientName(std::move(clientName)), mDestinations(std::move(destinations)) {}

unsigned JackMidiOutput::PortCount() const {
  return unsigned(mDestinations().size());
}

std::string JackMidiOutput::PortName(unsigned index) const {
  const std::vector<std::string> names = mDestinations();
  if (index >= names.size())
    throw std::out_of_range("JackMidiOutput: no MIDI destination " + std::to_string(index));
  return names[index];
}

void JackMidiOutput::OpenPort(unsigned index, const std::string& portName) {
  const std::string destination = PortName(index);
  mWriter.emplace(mClientName, portName, destination); // the port open before goes first
}

void JackMidiOutput::Send(const uint8_t* bytes, size_t size) {
  if (mWriter && !mWriter->Send(bytes, size))
    throw std::runtime_error("JackMidiOutput: the output queue is full");
}

} // namespace vlm
