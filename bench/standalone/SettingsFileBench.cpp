// Reading settings.ini at start: one read and parse of the file for all thirteen keys, measured on a
// file just under the size limit (comments fill it), where a read per key showed most.
#include "standalone/devices/SettingsFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void BM_ReadSettingsFileNearTheLimit(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("vlm-bench-settings-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / "settings.ini").string();
  std::ofstream out(path, std::ios::binary);
  out << "[audio]\ndriver=1\noutdev=system\n";
  const std::string comment = "; " + std::string(1000, 'x') + "\n";
  for (int i = 0; i < 1000; ++i)
    out << comment;
  out << "[midi]\nindev=Keys\n";
  out.close();
  for (auto _ : state) {
    vlm::AudioMidiSettings settings;
    vlm::ReadSettingsFile(path, settings);
    benchmark::DoNotOptimize(settings.driverType);
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_ReadSettingsFileNearTheLimit)->Unit(benchmark::kMillisecond);

} // namespace
