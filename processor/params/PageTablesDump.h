// The editor page's tables as one JSON text: the sound parameters' display rows, the effect slots' parameter
// indices, the named indices and document keys, and the effect types with their knobs. The page's build
// generates its TypeScript tables from the recorded copy (tests/processor/golden/page-tables.json) and its
// tests hold the page's own index constants and document keys to it, so the page and the engine share one
// source.
#pragma once

#include <string>

#include "processor/params/ParamDumps.h"

namespace vlm {

// The variable that names the file velmora-dump writes the page tables to; an empty value counts as unset.
inline constexpr const char* kDumpPageTablesPathEnv = "VLM_DUMP_PAGE_TABLES_PATH";

// {"params": one row per sound parameter, "fx_slots": index layout, "counts", "indices" and "tone_offsets":
// the named constants of common/EParams.h, "param_key_runs" and "param_keys": the document key table,
// "effect_types": rows in menu order}, one row per line. Each knob carries "samples": its value (or item) at
// v = 0, 0.25, 0.5, 0.75 and 1.
std::string MakePageTablesDump(const ConstParamAccessor& getParam);

} // namespace vlm
