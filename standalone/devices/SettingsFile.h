// settings.ini: the program's audio and MIDI device settings in the per-user local data folder.
#pragma once

#include "standalone/devices/AudioMidiSettings.h"

#include <string>

namespace vlm {

// The local application-data folder joined with "Velmora/settings.ini"; empty when no folder can be named.
std::string SettingsFilePath();

// Reads the file once into settings (creating the folder on a first start, when the settings keep their
// defaults), then writes the file back in canonical form. Always true; when that write fails, writeError
// (if given) gets the reason, else it is left empty. Something at the path that is no regular file of at
// most keel::kMaxProfileFileBytes (a FIFO, a device, a folder, a huge file) is neither read nor written:
// the settings keep their defaults and refusal (if given) says why, for the log; else it is left empty.
bool ReadSettingsFile(const std::string& path, AudioMidiSettings& settings, std::string* writeError = nullptr,
                      std::string* refusal = nullptr);
// Writes every key from the settings; other keys and sections of the file stay, unless replace is set:
// then the file holds the settings alone, whatever stood at the path (a save over a refused file). False
// when the file could not be written, with the system's reason in error (if given); the settings in memory
// are untouched.
bool WriteSettingsFile(const std::string& path, const AudioMidiSettings& settings,
                       std::string* error = nullptr, bool replace = false);

} // namespace vlm
