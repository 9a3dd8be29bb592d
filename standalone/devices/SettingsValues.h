// Values in settings.ini that no driver, device or dialog takes, as a hand edit or a stray tool leaves them.
#pragma once

#include "standalone/devices/AudioMidiSettings.h"

namespace vlm {

// Replaces each value no device could run with (no such driver, a rate or buffer size of zero, below zero
// or far beyond any device, a channel outside its list) by the value a first start uses, and logs it.
// Every value a dialog or a device gave stays as it is. True when something was replaced.
bool ReplaceUnusableSettings(AudioMidiSettings& settings);

} // namespace vlm
