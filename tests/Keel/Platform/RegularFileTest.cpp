// The guarded whole-file read: only a regular file within the limit is read, and nothing blocks.
#include "Keel/Platform/RegularFile.h"

#include "Keel/Platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace keel;
using testutil::ScratchFolder;
using testutil::WriteFile;

TEST(RegularFile, OnlyARegularFileWithinTheLimitIsRead) {
  ScratchFolder dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero");
  // Links are followed to their targets: to-ten reads like ten, to-fifo is refused like the fifo
  // itself, and dangling counts as missing.
  std::filesystem::create_symlink(dir / "fifo", dir / "to-fifo");
  std::filesystem::create_symlink(dir / "gone", dir / "dangling");
  std::filesystem::create_directory(dir / "folder");
  WriteFile(dir / "ten", "0123456789");
  std::filesystem::create_symlink(dir / "ten", dir / "to-ten");
  // Each case gives the entry, the byte limit, the expected status, the bytes left in the out
  // string, and the status description, which is empty for kRead.
  const struct {
    const char* name;
    std::size_t maxBytes;
    FileReadStatus status;
    const char* bytes;
    const char* description;
  } cases[] = {
      {"ten", 10, FileReadStatus::kRead, "0123456789", ""},
      {"to-ten", 10, FileReadStatus::kRead, "0123456789", ""},
      {"ten", 9, FileReadStatus::kTooLarge, "", "is larger than 9 bytes"},
      {"fifo", 1 << 20, FileReadStatus::kNotRegularFile, "", "is not a regular file"},
      {"to-fifo", 1 << 20, FileReadStatus::kNotRegularFile, "", "is not a regular file"},
      {"zero", 1 << 20, FileReadStatus::kNotRegularFile, "", "is not a regular file"},
      {"folder", 1 << 20, FileReadStatus::kNotRegularFile, "", "is not a regular file"},
      {"missing", 1 << 20, FileReadStatus::kMissing, "", "does not exist"},
      {"dangling", 1 << 20, FileReadStatus::kMissing, "", "does not exist"},
  };
  for (const auto& c : cases) {
    // "old" shows that the out string is replaced by what was read, and emptied on every failure.
    std::string bytes = "old";
    const FileReadStatus status = ReadRegularFile((dir / c.name).c_str(), c.maxBytes, bytes);
    EXPECT_EQ(DescribeFileReadStatus(status, c.maxBytes), c.description) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
  // A limit of 1 << 20 = 1048576 bytes is described as "1 MB", whereas 9 stays "9 bytes".
  EXPECT_EQ(DescribeFileReadStatus(FileReadStatus::kTooLarge, 1 << 20), "is larger than 1 MB");
}

// A file whose size the system does not know ahead (as /proc reports 0) is read up to the limit, no
// further.
TEST(RegularFile, AFileWithoutAKnownSizeIsReadUpToTheLimit) {
  std::string bytes;
  // /proc/self/status reports size 0, so no size check is possible ahead of the read; the reading
  // itself stops at the limit.
  EXPECT_EQ(ReadRegularFile("/proc/self/status", 1 << 20, bytes), FileReadStatus::kRead);
  EXPECT_NE(bytes.find("Name:"), std::string::npos);
  EXPECT_EQ(ReadRegularFile("/proc/self/status", 16, bytes), FileReadStatus::kTooLarge);
  // On kTooLarge the partial read is dropped, not left in bytes.
  EXPECT_TRUE(bytes.empty());
}
