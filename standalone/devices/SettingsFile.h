// settings.ini: the program's audio and MIDI device settings in the per-user local data folder.
#pragma once

#include "standalone/devices/AudioMidiSettings.h"

#include <string>

namespace vlm {

// The local application-data folder joined with "Velmora/settings.ini"; empty when no folder can be named.
std::string SettingsFilePath();

// Reads the file into settings (creating the folder on a first start, when the settings keep their
// defaults), then writes the file back in canonical form. Always true; when that write fails, writeError
// (if given) gets the reason, else it is left empty.
bool ReadSettingsFile(const std::string& path, AudioMidiSettings& settings,
                      std::string* writeError = nullptr);
// Writes every key from the settings; other keys and sections of the file stay. False when the file could
// not be written, with the system's reason in error (if given); the settings in memory are untouched.
bool WriteSettingsFile(const std::string& path, const AudioMidiSettings& settings,
                       std::string* error = nullptr);

} // namespace vlm
