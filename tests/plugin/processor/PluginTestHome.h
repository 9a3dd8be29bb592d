// The per-user folders of a plug-in processor test: one fresh home under the temporary folder, so the
// processor reads no user's settings and writes its log and files where the test can see them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline void UsePluginTestHome(const std::string& name) {
  const auto home = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(home / "tmp");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("TMPDIR", (home / "tmp").c_str(), 1);
}
