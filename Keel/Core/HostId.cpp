// Host lookup table; the order of the keys decides overlaps ("wavelab elements" before "wavelab",
// the generic "standalone" and "www" last).
#include "Keel/Core/HostId.h"

#include <string>

namespace keel {
namespace {

struct HostKey {
  const char* key;
  // The id reported for a host whose lowercase name contains the key.
  int id;
};

// Ids are not in table order, and none of them is 0, so 0 from the lookup can only mean no key
// matched.
constexpr HostKey kHostKeys[] = {
    {"reaper", 1},         {"protools", 2},
    {"cubase", 3},         {"nuendo", 4},
    {"cakewalk", 5},       {"vegas", 6},
    {"fruity", 7},         {"samplitude", 8},
    {"live", 9},           {"tracktion", 10},
    {"ntracks", 11},       {"melodyne", 12},
    {"vstmanlib", 13},     {"aulab", 14},
    {"forte", 15},         {"chainer", 16},
    {"audition", 17},      {"orion", 18},
    {"bias", 19},          {"sawstudio", 20},
    {"logic", 21},         {"garageband", 22},
    {"digital", 23},       {"audiomulch", 25},
    {"presonus", 26},      {"vst3plugintesthost", 27},
    {"ardour", 28},        {"renoise", 29},
    {"openmpt", 30},       {"wavelab elements", 32},
    {"wavelab", 31},       {"twistedwave", 33},
    {"bitwig studio", 34}, {"reason", 36},
    {"gwvst", 37},         {"waveform", 38},
    {"audacity", 39},      {"acoustica", 40},
    {"plugindoctor", 41},  {"izotope rx", 42},
    {"savihost", 43},      {"blue cat's vst host", 44},
    {"mixbus", 45},        {"standalone", 24},
    {"www", 35},
};

} // namespace

// Matching is by substring after ASCII-only lowercasing. For example, "Cubase 12" becomes "cubase
// 12", contains "cubase" and returns 3, while bytes outside A–Z are left as they are.
int LookUpHostId(std::string_view hostName) {
  std::string lower(hostName);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  for (const HostKey& k : kHostKeys)
    if (lower.find(k.key) != std::string::npos)
      return k.id;
  return 0;
}

} // namespace keel
