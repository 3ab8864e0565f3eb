/*
 * Checks EncodeDirectory byte for byte in both formats, then takes TArchiveWriter through real
 * files: one writer dropped without Commit, one committed, then a Create that is refused. The
 * steps share one folder, so each relies on what the last left there.
 */
#include "extractor/archive_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_util.h"

namespace packrift {

TEST(ArchiveWriter, EncodesBothFormats) {
  TArchiveLayout layout;
  layout.words[0] = 0x01020304;
  layout.words[1] = 5;
  // The first data start at 48, where a directory of two VT7A entries ends (16 + 16 * 2); 3 packed
  // bytes later the second entry stands at 51.
  layout.entries = {{0xAABBCCDD, 48, 7, 3}, {1, 51, 0, 0}};
  std::vector<uint8_t> vt7a = EncodeDirectory(layout);
  std::string expected = "VT7A" + test::U32(0x01020304) + test::U32(5) + test::U32(2) +
                         test::U32(0xAABBCCDD) + test::U32(48) + test::U32(7) + test::U32(3) +
                         test::U32(1) + test::U32(51) + test::U32(0) + test::U32(0);
  EXPECT_EQ(expected, std::string(vt7a.begin(), vt7a.end()));
  EXPECT_EQ(DirectoryEnd(true, 2), vt7a.size());
  layout.vt7a = false;
  std::vector<uint8_t> vsa = EncodeDirectory(layout);
  expected = "AUFS" + test::U32(2) + test::U32(0xAABBCCDD) + test::U32(48) + test::U32(7) +
             test::U32(1) + test::U32(51) + test::U32(0);
  EXPECT_EQ(expected, std::string(vsa.begin(), vsa.end()));
  EXPECT_EQ(DirectoryEnd(false, 2), vsa.size());
}

TEST(ArchiveWriter, CommitReplacesTheArchiveAndAbandonLeavesIt) {
  test::ScopedTempDir dir;
  test::WriteFile("a.vt7a", "old");
  // With this name taken, Create moves on to ".part1" and must leave this file alone.
  test::WriteFile("a.vt7a.part", "someone else's");
  std::string reason;
  {
    TArchiveWriter writer;
    ASSERT_TRUE(writer.Create("a.vt7a", &reason));
    EXPECT_EQ("a.vt7a.part1", writer.part_path());
    ASSERT_TRUE(writer.file()->Write("abandoned", 9));
  }
  EXPECT_EQ("old", test::ReadFile("a.vt7a"));
  EXPECT_FALSE(test::FileExists("a.vt7a.part1"));
  TArchiveWriter writer;
  ASSERT_TRUE(writer.Create("a.vt7a", &reason));
  ASSERT_TRUE(writer.file()->Write("new", 3));
  ASSERT_TRUE(writer.Commit(&reason)) << reason;
  EXPECT_EQ("new", test::ReadFile("a.vt7a"));
  EXPECT_FALSE(test::FileExists("a.vt7a.part1"));
  EXPECT_EQ("someone else's", test::ReadFile("a.vt7a.part"));
  // Nothing stands at the refused name, so Create gives up after one try instead of going through
  // the numbered names.
  EXPECT_FALSE(writer.Create("missing/a.vt7a", &reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace packrift
