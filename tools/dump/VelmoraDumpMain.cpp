// velmora-dump: writes the parameter schema and curve dumps from the environment, and the editor page's
// tables where VLM_DUMP_PAGE_TABLES_PATH names a file, then exits 0, so all can be checked without starting
// the program's window, audio or MIDI.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/EParams.h"
#include "processor/params/PageTablesDump.h"
#include "processor/params/ParamDeclarations.h"
#include "processor/params/ParamDumps.h"

namespace {

bool WritePageTablesFromEnvironment(const vlm::ConstParamAccessor& getParam) {
  const char* path = std::getenv(vlm::kDumpPageTablesPathEnv);
  if (!path || !*path)
    return false;
  if (std::FILE* file = std::fopen(path, "wb")) {
    const std::string text = vlm::MakePageTablesDump(getParam);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  return true;
}

} // namespace

int main() {
  const auto params = std::make_unique<keel::IParam[]>(vlm::kNumParams);
  vlm::DeclareParams(std::span<keel::IParam>(params.get(), vlm::kNumParams));
  const vlm::ConstParamAccessor getParam = [&](int i) -> const keel::IParam* { return &params[i]; };
  const bool dumped = vlm::WriteParamDumpsFromEnvironment(getParam, vlm::kNumParams);
  const bool dumpedTables = WritePageTablesFromEnvironment(getParam);
  if (!dumped && !dumpedTables) {
    std::fprintf(stderr, "velmora-dump: set %s, %s and/or %s to the files to write\n",
                 vlm::kDumpSchemaPathEnv, vlm::kDumpCurvesPathEnv, vlm::kDumpPageTablesPathEnv);
    return 2;
  }
  return 0;
}
