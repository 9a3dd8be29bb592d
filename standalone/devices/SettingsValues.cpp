// Usable ranges of the stored device settings.
#include "standalone/devices/SettingsValues.h"

#include "common/Logger.h"

namespace vlm {
namespace {

// Wide on purpose: any rate or buffer size a device or JACK server might have given is kept.
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 1000000;
constexpr int kMaxBufferFrames = 65536;
constexpr int kMaxMidiChannel = 16; // 0 is "all"

// Leaves a usable value alone and returns false; otherwise it logs the key with its old value and
// the fallback, stores the fallback and returns true.
bool Replace(int& value, bool usable, int fallback, const char* key) {
  if (usable)
    return false;
  GetLogger().Log("settings.ini: %s=%d cannot be used, %d instead", key, value, fallback);
  value = fallback;
  return true;
}

// Both ends count: a MIDI channel of 16 or a buffer of 65536 frames passes, while 17 or 65537 does
// not.
bool Within(int value, int low, int high) {
  return value >= low && value <= high;
}

} // namespace

bool ReplaceUnusableSettings(AudioMidiSettings& s) {
  // A default-constructed settings object gives each field its fallback.
  const AudioMidiSettings first;
  bool replaced = false;
  // Bitwise or rather than ||, so every later field is still checked and logged after the first
  // replacement.
  replaced |=
      Replace(s.driverType, Within(s.driverType, kDriverAlsa, kDriverPulse), first.driverType, "driver");
  replaced |=
      Replace(s.sampleRate, Within(s.sampleRate, kMinSampleRate, kMaxSampleRate), first.sampleRate, "sr");
  replaced |=
      Replace(s.bufferFrames, Within(s.bufferFrames, 1, kMaxBufferFrames), first.bufferFrames, "buffer");
  // Channels are numbered from 1 and have no upper bound here; 0 or a negative value falls back.
  replaced |= Replace(s.audioInputChannel1, s.audioInputChannel1 >= 1, first.audioInputChannel1, "in1");
  replaced |= Replace(s.audioInputChannel2, s.audioInputChannel2 >= 1, first.audioInputChannel2, "in2");
  replaced |= Replace(s.audioOutputChannel1, s.audioOutputChannel1 >= 1, first.audioOutputChannel1, "out1");
  replaced |= Replace(s.audioOutputChannel2, s.audioOutputChannel2 >= 1, first.audioOutputChannel2, "out2");
  replaced |= Replace(s.midiInputChannel, Within(s.midiInputChannel, 0, kMaxMidiChannel),
                      first.midiInputChannel, "inchan");
  replaced |= Replace(s.midiOutputChannel, Within(s.midiOutputChannel, 0, kMaxMidiChannel),
                      first.midiOutputChannel, "outchan");
  // True when at least one field was replaced.
  return replaced;
}

} // namespace vlm
