// A host that does all a host does, in any mix: blocks of changing length, packet lists in any order and
// as dense as a bounce makes them, the pedal, panic messages, Hold, the key mode and the arpeggiator changed
// while keys are down, blocks without output buffers and states restored. Once the player has let go of
// every key still down and of the pedal, and Hold no longer latches, the built module falls silent.
#include "HostPlaying.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using hmxhost::HostInstance;
using keel::HMX_MIDIPacket;
using namespace plugintest;

bool ByFrame(const HMX_MIDIPacket& a, const HMX_MIDIPacket& b) {
  return a.timestamp < b.timestamp;
}

class RandomHost {
public:
  RandomHost(HostInstance& instance, uint32_t seed) : mInstance(instance), mRandom(seed) {}

  // One block of random length with random packets, after a random change a host or a player makes;
  // answers its peak.
  float PlayBlock() {
    ChangeSomething();
    const int frames = Pick({64, 256, 1000, 2048, 4096, 8192});
    mInstance.SetFrames(frames);
    const int count = Below(10) == 0 ? Below(600) : Below(12);
    std::vector<HMX_MIDIPacket> packets;
    for (int i = 0; i < count; ++i)
      packets.push_back(RandomMessage(uint32_t(Below(frames))));
    if (Below(2) == 0) // in any order, or sorted by frame as most hosts send them
      std::shuffle(packets.begin(), packets.end(), mRandom);
    else
      std::stable_sort(packets.begin(), packets.end(), ByFrame);
    std::vector<HMX_MIDIPacket> played = packets;
    std::stable_sort(played.begin(), played.end(), ByFrame);
    for (const HMX_MIDIPacket& p : played)
      Follow(p);
    const bool noOutput = Below(40) == 0;
    mInstance.SetAudioOutputField(!noOutput);
    const float peak = mInstance.Render(packets);
    mInstance.SetAudioOutputField(true);
    return noOutput ? 0.0f : peak;
  }

  // The player lets go of the keys still down and of the pedal, in one block in any order; Hold "On"
  // is turned to "MIDI" or "Off" first.
  void LetGo() {
    if (mHold == 1)
      SetHold(Below(2) == 0 ? 0 : 2);
    const int frames = Pick({64, 1000, 8192});
    mInstance.SetFrames(frames);
    std::vector<HMX_MIDIPacket> packets;
    for (const auto& [channel, key] : mKeysDown)
      packets.push_back(Packet(uint8_t(0x80 | channel), key, 0, uint32_t(Below(frames))));
    if (mPedalDown)
      packets.push_back(Packet(0xB0, 64, 0, uint32_t(Below(frames))));
    std::shuffle(packets.begin(), packets.end(), mRandom);
    mInstance.Render(packets);
    mLog += "let go of " + std::to_string(mKeysDown.size()) + " keys" + (mPedalDown ? " and the pedal" : "");
  }

  std::string Log() const { return mLog; }

private:
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRandom); }
  int Pick(std::initializer_list<int> choices) { return *(choices.begin() + Below(int(choices.size()))); }

  void SetHold(int choice) { // "MIDI", "On", "Off"
    SetParam(mInstance, kHoldID, choice / 2.0);
    mHold = choice;
  }

  // What the player's hands and foot are doing after the message (packets of one block count in frame
  // order, a list's order among those of one frame).
  void Follow(const HMX_MIDIPacket& p) {
    const int kind = p.data[0] >> 4;
    const std::pair<uint8_t, uint8_t> key{uint8_t(p.data[0] & 0x0F), p.data[1]};
    if (kind == 9 && p.data[2] > 0)
      mKeysDown.insert(key);
    else if (kind == 8 || kind == 9)
      mKeysDown.erase(key);
    else if (kind == 11 && p.data[1] == 64)
      mPedalDown = p.data[2] >= 64;
    else if (kind == 11 &&
             (p.data[1] == 120 || p.data[1] >= 123)) // the panic ends the notes and frees the pedal
      mKeysDown.clear(), mPedalDown = false;
  }

  HMX_MIDIPacket RandomMessage(uint32_t frame) {
    const auto channel = uint8_t(Below(3)); // Split-2 plays channels 1 and 2 on the parts
    const auto key = uint8_t(36 + Below(48));
    switch (Below(20)) {
    case 0:
    case 1:
      return Packet(uint8_t(0xB0 | channel), 64, uint8_t(Below(2) * 127), frame);
    case 2:
      return Packet(uint8_t(0xB0 | channel), uint8_t(Pick({120, 123, 121, 1})), 0, frame);
    case 3:
      return Packet(uint8_t(0xE0 | channel), 0, uint8_t(Below(128)), frame);
    case 4:
      return Packet(uint8_t(0xD0 | channel), uint8_t(Below(128)), 0, frame);
    case 5:
      return Packet(uint8_t(0x90 | channel), key, 0, frame); // a release as a note-on of velocity 0
    default:
      return Below(2) == 0 ? Packet(uint8_t(0x90 | channel), key, uint8_t(1 + Below(127)), frame)
                           : Packet(uint8_t(0x80 | channel), key, 0, frame);
    }
  }

  void ChangeSomething() {
    switch (Below(60)) {
    case 0:
      SetParam(mInstance, kKeyModeID, Below(4) / 3.0);
      mLog += "keymode ";
      break;
    case 1:
      SetHold(Below(3));
      mLog += "hold ";
      break;
    case 2:
      if (Below(2) == 0)
        ChooseArpeggiator(mInstance);
      else
        SetParam(mInstance, kSlot1TypeID, 0.0);
      mLog += "arp ";
      break;
    case 3:
      SetParam(mInstance, kSlot1BypassID, Below(2));
      mLog += "bypass ";
      break;
    case 4: {
      std::string error;
      const std::vector<uint8_t> state = mInstance.SaveState(error);
      if (!state.empty())
        mInstance.RestoreState(state, error);
      mLog += "restore ";
      break;
    }
    default:
      break;
    }
  }

  HostInstance& mInstance;
  std::mt19937 mRandom;
  std::string mLog;
  std::set<std::pair<uint8_t, uint8_t>> mKeysDown; // channel and key
  bool mPedalDown = false;
  int mHold = 0;
};

using HMXModuleRandomHostTest = PlayingModuleTest;

TEST_F(HMXModuleRandomHostTest, OnceThePlayerHasLetGoNothingSounds) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    auto instance = loaded.NewInstance(HostInstance::kMaxFrames);
    ASSERT_NE(instance, nullptr);
    RandomHost host(*instance, seed);
    float peak = 0.0f;
    for (int block = 0; block < 120; ++block)
      peak = std::max(peak, host.PlayBlock());
    EXPECT_GT(peak, 0.01f) << "seed " << seed << ": the notes sound";
    host.LetGo();
    instance->SetFrames(1024);
    EXPECT_LT(Tail(*instance), kSilence) << "seed " << seed << ": " << host.Log();
  }
}

} // namespace
