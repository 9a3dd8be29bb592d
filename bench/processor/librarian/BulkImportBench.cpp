// Cost of one bulk import through the page's preset action: many decoded patches of one name written into
// a folder the user chose, each under the next free "<name> (n)" name.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "processor/Velmora.h"
#include "processor/librarian/VelmoraPresets.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The per-user folders of the run live in one fresh folder under TMPDIR (a tmpfs keeps disk syncs out of
// the figure).
const fs::path& RunFolder() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("velmora-import-bench-" + std::to_string(::getpid()));
    fs::create_directories(d / "config");
    ::setenv("HOME", d.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (d / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (d / "data").c_str(), 1);
    return d;
  }();
  return dir;
}

// arg: patches in the import, all named "Brass".
void BM_BulkImportOfOneName(benchmark::State& state) {
  const fs::path& run = RunFolder();
  const std::unique_ptr<Velmora> processor(CreatePluginInstance({}));
  const fs::path folder = run / "Chosen";
  vlm::PresetDialogs dialogs;
  dialogs.chooseFile = [&run](int, bool, const fs::path&, const std::string&, fs::path& path) {
    path = run / "dump.syx";
    return true;
  };
  dialogs.chooseFolder = [&folder](const fs::path&, const std::string&, fs::path& path) {
    path = folder;
    return true;
  };
  std::FILE* dump = std::fopen((run / "dump.syx").c_str(), "wb");
  std::fputs("\xF0\x41\xF7", dump);
  std::fclose(dump);
  fs::create_directories(folder);
  vlm::HandlePresetAction(*processor, R"({"operation":"importMksDump"})", dialogs);  // the user chooses it
  vlm::HandlePresetAction(*processor, R"({"operation":"refreshLibrary"})", dialogs); // factory presets in
  json patches = json::array();
  for (int64_t i = 0; i < state.range(0); ++i)
    patches.push_back({{"name", "Brass"}, {"document", {{"kind", "patch"}, {"n", i}}}});
  const std::string request = json{
      {"operation", "bulkImportComplete"},
      {"patchFolderPath", folder.string()},
      {"patches", patches}}.dump();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directories(folder);
    state.ResumeTiming();
    vlm::HandlePresetAction(*processor, request, dialogs);
  }
  fs::remove_all(folder);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BulkImportOfOneName)
    ->Arg(100)
    ->Arg(2000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
