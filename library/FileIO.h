// Whole-file reads and crash-safe writes of bytes and JSON, with the error texts the page and log show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vlm {

// Each operation overwrites error with "<fixed prefix><path>" on failure and leaves it alone on success.
// UI thread (or any single thread); nothing is logged here.

// The largest MKS-80 dump file (.syx, .mid) a read takes. The largest dump the instrument keeps is 256
// DATs of 255 bytes (65,280 bytes, about 67 KB as a MIDI file); 1 MB leaves a wide margin.
inline constexpr std::size_t kMaxDumpFileBytes = std::size_t(1) << 20;
// The largest JSON document a read takes: ours (patches, MIDI maps, preferences, window state, port
// names, the factory record) are a few KB to some tens of KB; 4 MB leaves a wide margin.
inline constexpr std::size_t kMaxJsonFileBytes = std::size_t(4) << 20;

// Reads only a regular file of at most maxBytes (opened without blocking, so a FIFO cannot hang it):
// anything else fails with "Not a regular file: <path>" or "File larger than <limit>: <path>".
// The whole file; an empty file gives true and an empty vector. Whole-byte reads are the dump files.
bool ReadFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   std::size_t maxBytes = kMaxDumpFileBytes);
// One JSON value, no comments, nothing but white space after it. After a failure value is discarded.
bool ReadJsonFile(const std::filesystem::path& path, nlohmann::json& value, std::string& error,
                  std::size_t maxBytes = kMaxJsonFileBytes);
// What a write does where something already stands at its path.
enum class ExistingFile {
  kReplace, // the new file takes its place (a link is written through to the file it leads to)
  kKeep,    // the write fails with "(File exists)" and leaves it as it was, whatever it is
};

// Creates the missing parent folders, then writes an unnamed file beside the target, made whole, and
// renames it over the target or links it to the target's name, so that a crash never leaves half a file
// (nor, where the file system has unnamed files, a leftover). Each failure adds the system's reason:
// "Failed to write file: <path> (No space left on device)"; the file it would have replaced stays as it was.
// Replacing, a target that exists and is no regular file (a FIFO, a device, also behind a link) is refused.
bool WriteFileBytes(const std::filesystem::path& path, const void* data, std::size_t size, std::string& error,
                    ExistingFile existing = ExistingFile::kReplace);
// Removes the temporary files that WriteFileBytes left behind in a process that died while writing (its
// pid no longer runs); a live writer's files are kept. Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& folder, bool recursive);
// The text of JsonFileText written as WriteFileBytes does.
bool WriteJsonFile(const std::filesystem::path& path, const nlohmann::json& value, std::string& error);

// How a JSON file is written: two-space indentation, keys in ascending byte order (the library's
// ordered map), non-ASCII as UTF-8, a final line feed. Invalid UTF-8 (a file name from the disk) is
// replaced by U+FFFD rather than refused.
std::string JsonFileText(const nlohmann::json& value);

// Paths are bytes on Linux; the program's text is UTF-8, so both conversions keep the bytes.
std::filesystem::path Utf8ToPath(const std::string& text);
std::string PathToUtf8(const std::filesystem::path& path);

} // namespace vlm
