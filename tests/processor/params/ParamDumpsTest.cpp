// The schema and curve dumps: the velmora-dump program's exit codes and files, their layout, and the goldens
// that outside tools rely on (numbers compared to 1e-12 relative, since libm's last bit may differ).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/EParams.h"
#include "processor/params/ParamDeclarations.h"
#include "processor/params/ParamDumps.h"

namespace vlm {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes, so line endings stay as written.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on newlines; a text that ends in a newline yields no empty last element.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Splits text into number and non-number pieces; pieces must match exactly, numbers within 1e-12 relative.
void ExpectSameTextAndNumbers(const std::string& expected, const std::string& actual) {
  // A number is an optional minus, digits, an optional fraction and an optional exponent;
  // everything else counts as text.
  static const std::regex number(R"(-?\d+(\.\d+)?([eE][-+]?\d+)?)");
  auto e = std::sregex_iterator(expected.begin(), expected.end(), number);
  auto a = std::sregex_iterator(actual.begin(), actual.end(), number);
  const std::sregex_iterator end;
  size_t ePos = 0, aPos = 0;
  int mismatches = 0;
  // Both sides are walked number by number in step; the walk stops early after ten number
  // mismatches.
  for (; e != end && a != end && mismatches < 10; ++e, ++a) {
    // The text between the previous number and this one must match exactly, and the first
    // difference ends the comparison.
    if (expected.compare(ePos, e->position() - ePos, actual, aPos, a->position() - aPos) != 0) {
      ADD_FAILURE() << "text differs near byte " << aPos << ": " << actual.substr(aPos, 80);
      return;
    }
    const double x = std::strtod(e->str().c_str(), nullptr);
    const double y = std::strtod(a->str().c_str(), nullptr);
    // The tolerance is 1e-12 times the larger of 1 and the golden's size, so 548.75 may differ by
    // about 5.5e-10 and numbers below 1 by 1e-12.
    if (std::fabs(x - y) > 1e-12 * std::max(1.0, std::fabs(x))) {
      ++mismatches;
      ADD_FAILURE() << "number " << a->str() << " where the golden has " << e->str() << " at byte "
                    << a->position();
    }
    ePos = e->position() + e->length();
    aPos = a->position() + a->length();
  }
  // Both must run out of numbers together, and whatever text follows the last number must match
  // exactly.
  EXPECT_TRUE(e == end && a == end) << "different count of numbers";
  EXPECT_EQ(expected.substr(ePos), actual.substr(aPos));
}

class ParamDumpsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Both variables must be set; a failed assertion in SetUp keeps the test body from running.
    const char* binary = std::getenv("VLM_BINARY_DIR");
    const char* source = std::getenv("VLM_SOURCE_DIR");
    ASSERT_NE(nullptr, binary);
    ASSERT_NE(nullptr, source);
    mProgram = fs::path(binary) / "tools" / "dump" / "velmora-dump";
    mGolden = fs::path(source) / "tests" / "processor" / "golden";
    // The folder name holds the process id and the test name, so parallel runs and the tests of
    // one run each get their own; any leftover is removed first.
    mDir = fs::temp_directory_path() / ("velmora-dumps-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mDir);
    fs::create_directories(mDir);
  }
  void TearDown() override { fs::remove_all(mDir); }

  // Runs the dump program with the two variables (nullptr leaves one out) and gives its exit code.
  int RunDump(const char* schemaPath, const char* curvesPath, const char* pageTablesPath = nullptr) const {
    // env -u drops the three variables inherited from this process, so only the ones passed here
    // reach the program.
    std::string command = "env -u VLM_DUMP_SCHEMA_PATH -u VLM_DUMP_CURVES_PATH -u VLM_DUMP_PAGE_TABLES_PATH";
    if (schemaPath)
      command += std::string(" VLM_DUMP_SCHEMA_PATH='") + schemaPath + "'";
    if (curvesPath)
      command += std::string(" VLM_DUMP_CURVES_PATH='") + curvesPath + "'";
    if (pageTablesPath)
      command += std::string(" VLM_DUMP_PAGE_TABLES_PATH='") + pageTablesPath + "'";
    // The program path is in single quotes, and its error output is thrown away.
    command += " '" + mProgram.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    // A normal exit gives its code; a program ended any other way, such as by a signal, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path mProgram, mGolden, mDir;
};

TEST_F(ParamDumpsTest, BothDumpsMatchTheGoldens) {
  const fs::path schema = mDir / "schema.json";
  const fs::path curves = mDir / "curves.json";
  ASSERT_EQ(0, RunDump(schema.c_str(), curves.c_str()));
  ExpectSameTextAndNumbers(ReadText(mGolden / "param-schema.json"), ReadText(schema));
  ExpectSameTextAndNumbers(ReadText(mGolden / "param-curves.json"), ReadText(curves));
}

// The page generates its parameter rows, effect slots and effect knobs from this golden
// (webui/scripts/gen-tables.mjs): a change to the engine's knob table or the parameter table shows here
// first.
TEST_F(ParamDumpsTest, PageTablesMatchTheGoldenAndNameEveryEffectType) {
  const fs::path tables = mDir / "page-tables.json";
  // Only the page tables are asked for, so no schema file may appear.
  ASSERT_EQ(0, RunDump(nullptr, nullptr, tables.c_str()));
  EXPECT_FALSE(fs::exists(mDir / "schema.json"));
  const std::string text = ReadText(tables);
  ExpectSameTextAndNumbers(ReadText(mGolden / "page-tables.json"), text);
  const nlohmann::json parsed = nlohmann::json::parse(text);
  // The page tables list kNumSoundParams parameters, not kNumParams.
  ASSERT_EQ(kNumSoundParams, static_cast<int>(parsed["params"].size()));
  // Each effect type's name must equal the item at its id in slot 0's type list.
  const nlohmann::json& typeItems = parsed["params"][FxSlotParam(0, kFxSlotType)]["items"];
  for (const nlohmann::json& type : parsed["effect_types"])
    EXPECT_EQ(type["name"], typeItems[type["id"].get<int>()]) << type.dump();
}

TEST_F(ParamDumpsTest, SchemaIsOneDescriptionPerLineWithItsNormalizedDefault) {
  const fs::path schema = mDir / "schema.json";
  ASSERT_EQ(0, RunDump(schema.c_str(), nullptr));
  EXPECT_FALSE(fs::exists(mDir / "curves.json"));
  const std::string text = ReadText(schema);
  const std::vector<std::string> lines = Lines(text);
  // One line per parameter plus the opening and closing bracket lines.
  ASSERT_EQ(kNumParams + 2u, lines.size());
  EXPECT_EQ("[", lines.front());
  EXPECT_EQ("]", lines.back());
  const std::regex tail(R"(, "default_normalized":[-0-9.e+]+\}$)");
  for (int i = 0; i < kNumParams; ++i) {
    const std::string& line = lines[i + 1];
    EXPECT_TRUE(line.starts_with("  {\"id\":" + std::to_string(i) + ", ")) << line;
    EXPECT_EQ(i + 1 < kNumParams, line.ends_with(",")) << line;
    // The trailing comma is cut off before the tail is matched, so one pattern serves every line.
    EXPECT_TRUE(std::regex_search(line.substr(0, line.size() - (line.ends_with(",") ? 1 : 0)), tail)) << line;
  }
  const nlohmann::json parsed = nlohmann::json::parse(text);
  ASSERT_EQ(kNumParams, static_cast<int>(parsed.size()));
  EXPECT_EQ("CC Map: Lower Cross Mod Polarity", parsed[299]["name"]);
  // This default is the knob position the shape test finds for 4000 Hz, and the LFO2 Rate one is
  // the position it finds for 1.0.
  EXPECT_NEAR(0.7215047647239513, parsed[UpperToneParam(kToneVcfCutoff)]["default_normalized"].get<double>(),
              1e-12);
  EXPECT_NEAR(0.21121042166647297, parsed[kLfo2Rate]["default_normalized"].get<double>(), 1e-12);
  // A CC map row's default of -1 is its minimum, so it normalizes to 0.
  EXPECT_EQ(0.0, parsed[CcMapParam(kMaster)]["default_normalized"].get<double>());
}

TEST_F(ParamDumpsTest, CurvesListEveryParameterWithTwentyOneRealValues) {
  const fs::path curves = mDir / "curves.json";
  ASSERT_EQ(0, RunDump(nullptr, curves.c_str()));
  EXPECT_FALSE(fs::exists(mDir / "schema.json"));
  const std::string text = ReadText(curves);
  const std::vector<std::string> lines = Lines(text);
  // Six lines surround the parameter lines: the brace, the sample count, the knob positions, the
  // opening of params, its closing bracket and the final brace.
  ASSERT_EQ(kNumParams + 6u, lines.size());
  EXPECT_EQ("{", lines[0]);
  EXPECT_EQ("  \"samples_per_param\": 21,", lines[1]);
  // Knob positions are written with enough digits to read back exactly, so 0.05 shows as
  // 0.050000000000000003.
  EXPECT_TRUE(lines[2].starts_with("  \"norm_values\": [0, 0.050000000000000003, 0.10000000000000001, "))
      << lines[2];
  EXPECT_EQ("  \"params\": [", lines[3]);
  EXPECT_EQ("  ]", lines[lines.size() - 2]);
  EXPECT_EQ("}", lines.back());
  // Master runs -30..0 over 21 samples in steps of 1.5: -30, -28.5 and so on up to -1.5 and 0.
  EXPECT_TRUE(lines[4].starts_with("    {\"id\": 0, \"name\": \"Master\", \"min\": -30, \"max\": 0, "
                                   "\"default\": -12, \"real\": [-30, -28.5, "))
      << lines[4];
  EXPECT_TRUE(lines[4].ends_with(", -1.5, 0]},")) << lines[4];
  const nlohmann::json parsed = nlohmann::json::parse(text);
  ASSERT_EQ(21u, parsed["norm_values"].size());
  ASSERT_EQ(static_cast<size_t>(kNumParams), parsed["params"].size());
  for (int i = 0; i < kNumParams; ++i) {
    EXPECT_EQ(i, parsed["params"][i]["id"].get<int>());
    EXPECT_EQ(21u, parsed["params"][i]["real"].size()) << i;
  }
  EXPECT_EQ("CC Map: Upper VCO Key Follow Sel", parsed["params"][208]["name"]);
  // Sample 10 is knob 0.5; 548.75 is the value the curve test expects for VCF Cutoff there.
  EXPECT_NEAR(548.75, parsed["params"][29]["real"][10].get<double>(), 1e-9);
}

TEST_F(ParamDumpsTest, SchemaComesFirstAndUnwritablePathsAreSkippedSilently) {
  const fs::path curves = mDir / "curves.json";
  // The schema cannot be written into a folder that does not exist, yet the program still exits 0
  // and writes the curves.
  EXPECT_EQ(0, RunDump((mDir / "missing" / "schema.json").c_str(), curves.c_str()));
  EXPECT_TRUE(fs::exists(curves));
  EXPECT_EQ(0, RunDump((mDir / "missing" / "schema.json").c_str(), nullptr));
  // The missing folder is not created along the way.
  EXPECT_FALSE(fs::exists(mDir / "missing"));
}

TEST_F(ParamDumpsTest, EmptyVariablesCountAsUnset) {
  // Empty values count as unset; with nothing to write, the program exits nonzero and leaves the
  // folder empty.
  EXPECT_NE(0, RunDump("", ""));
  EXPECT_TRUE(fs::is_empty(mDir));
}

TEST_F(ParamDumpsTest, DumpsAreTruncatedOnOpen) {
  const fs::path schema = mDir / "schema.json";
  // A 200000-byte file of x's is laid down first, longer than the dump, and no run of eleven x's
  // may remain afterwards, so none of the old content survives past the new text.
  std::ofstream(schema) << std::string(200000, 'x');
  ASSERT_EQ(0, RunDump(schema.c_str(), nullptr));
  EXPECT_EQ(std::string::npos, ReadText(schema).find('x' + std::string(10, 'x')));
}

// Switches to a German locale: the installed one, else one compiled into a temporary folder (LOCPATH).
bool UseDecimalCommaLocale(const fs::path& dir) {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
    return true;
  fs::create_directories(dir);
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  // std::system gives -1 only when no shell could be run; a failed localedef still gets past here
  // and is caught by the setlocale that follows.
  if (std::system(command.c_str()) != -1) {
    ::setenv("LOCPATH", dir.c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
      return true;
  }
  return false;
}

TEST(ParamDumpText, NumbersIgnoreTheUserLocale) {
  auto params = std::make_unique<keel::IParam[]>(kNumParams);
  DeclareParams(std::span<keel::IParam>(params.get(), kNumParams));
  const ConstParamAccessor get = [&](int i) -> const keel::IParam* { return &params[i]; };
  // Both reference dumps are made before the locale changes.
  const std::string schema = MakeSchemaDump(get, kNumParams);
  const std::string curves = MakeCurvesDump(get, kNumParams);
  const fs::path localeDir = fs::temp_directory_path() / ("velmora-locale-" + std::to_string(::getpid()));
  const bool german = UseDecimalCommaLocale(localeDir);
  fs::remove_all(localeDir); // the loaded locale stays mapped
  if (!german)
    GTEST_SKIP() << "no locale with a decimal comma can be made here";
  char probe[16];
  // The probe confirms that a decimal comma is in effect before the dumps are compared.
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  EXPECT_STREQ("0,5", probe);
  EXPECT_EQ(schema, MakeSchemaDump(get, kNumParams));
  EXPECT_EQ(curves, MakeCurvesDump(get, kNumParams));
  // The C locale is restored so later tests print numbers as before; on the skip path the locale
  // never changed.
  std::setlocale(LC_ALL, "C");
}

} // namespace
} // namespace vlm
