// What the tests that play the built module through our host share: packets, parameters set as a host
// sets them, and what the outputs tell (where a note starts, what still sounds).
#pragma once

#include "LoadedModule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace plugintest {

// Below this the instrument is silent.
constexpr float kSilence = 1e-4f;

// The host's parameter IDs (index + 1) of "Key Mode" and the Upper "Hold".
constexpr const char* kKeyModeID = "4";
constexpr const char* kHoldID = "10";

// The host's parameter IDs (index + 1) of the first effect slot's type, its third and fourth knobs (an
// arpeggiator's division and gate) and its bypass.
constexpr const char* kSlot1TypeID = "118";
constexpr const char* kSlot1DivisionID = "121";
constexpr const char* kSlot1GateID = "122";
constexpr const char* kSlot1BypassID = "164";

inline keel::HMX_MIDIPacket Packet(uint8_t status, uint8_t data1, uint8_t data2, uint32_t timestamp = 0) {
  keel::HMX_MIDIPacket packet;
  packet.timestamp = timestamp;
  packet.length = 3;
  packet.data[0] = status;
  packet.data[1] = data1;
  packet.data[2] = data2;
  return packet;
}
inline keel::HMX_MIDIPacket NoteOn(uint8_t key, uint32_t timestamp = 0) {
  return Packet(0x90, key, 110, timestamp);
}
inline keel::HMX_MIDIPacket NoteOff(uint8_t key, uint32_t timestamp = 0) {
  return Packet(0x80, key, 0, timestamp);
}
inline keel::HMX_MIDIPacket Controller(uint8_t controller, uint8_t value, uint32_t timestamp = 0) {
  return Packet(0xB0, controller, value, timestamp);
}
inline keel::HMX_MIDIPacket Pedal(bool down, uint32_t timestamp = 0) {
  return Controller(64, down ? 127 : 0, timestamp);
}

inline void SetParam(hmxhost::HostInstance& instance, const char* id, double normalized) {
  ASSERT_EQ(instance.Effect()->UpdateParamFromHost(id, normalized, 0), HMX_SUCCESS);
  instance.Effect()->FlushParamUpdates();
}

// Sets a choice parameter as a host does, and checks that the module shows the choice meant.
inline void Choose(hmxhost::HostInstance& instance, const char* id, double normalized,
                   const std::string& shown) {
  SetParam(instance, id, normalized);
  hmxhost::HostString text;
  instance.Effect()->ParamValueText(id, &text, 64);
  ASSERT_EQ(std::string(text.Text()), shown) << "parameter " << id;
}

// An arpeggiator in the first slot, in sixteenths with a gate of 50 %.
inline void ChooseArpeggiator(hmxhost::HostInstance& instance) {
  Choose(instance, kSlot1TypeID, 12.0 / 15.0, "Arpeggiator"); // the type is one of 16 ids
  SetParam(instance, kSlot1DivisionID, 3.0 / 11.0);
  SetParam(instance, kSlot1GateID, 0.45 / 0.95);
}

// The first frame of the last block at which the left output is not silent; -1 when it stays silent.
inline int FirstSoundingFrame(const hmxhost::HostInstance& instance) {
  for (int i = 0; i < instance.Frames(); ++i)
    if (std::fabs(instance.Left()[i]) > 1e-7f)
      return i;
  return -1;
}

// The peak of `seconds` of empty blocks.
inline float PeakOfSeconds(hmxhost::HostInstance& instance, double seconds) {
  const int blocks = int(std::ceil(seconds * instance.SampleRate() / instance.Frames()));
  float peak = 0.0f;
  for (int b = 0; b < blocks; ++b)
    peak = std::max(peak, instance.Render({}));
  return peak;
}

// What still sounds over the last half second of four seconds without MIDI.
inline float Tail(hmxhost::HostInstance& instance) {
  PeakOfSeconds(instance, 3.5);
  return PeakOfSeconds(instance, 0.5);
}

// A suite that plays the module: loaded once per test, with the test home's temporary folder present.
class PlayingModuleTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (const char* home = std::getenv("VLM_TEST_HOME"))
      std::filesystem::create_directories(std::filesystem::path(home) / "tmp");
  }
  LoadedModule loaded;
};

} // namespace plugintest
