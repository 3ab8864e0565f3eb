/*
 * Writes small archives byte by byte and checks what the header and directory readers make of
 * them. Recognise stores the bytes as a file and reads only the header, through a file object of
 * its own. The directory tests therefore open the file again and call ReadArchiveHeader before
 * ReadDirectory, which starts where the header reader stops. A temporary directory must be in
 * place before the first write, so each test begins with one.
 */
#include "extractor/archive_header.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "tests/test_util.h"

namespace packrift {

using test::U32;

namespace {

bool Recognise(const std::string& bytes, TArchiveHeader* header) {
  test::WriteFile("archive", bytes);
  platform::File file;
  EXPECT_TRUE(OpenForReading(&file, "archive"));
  return ReadArchiveHeader(&file, header);
}

}  // namespace

TEST(ArchiveHeader, Recognition) {
  test::ScopedTempDir dir;
  // |count| is compared only for accepted archives. The refused inputs include headers cut short:
  // "AUFS" with one more byte has 5 of the 8 it needs.
  struct Case {
    std::string bytes;
    bool archive;
    uint32_t count;
  } cases[] = {
      {"VT7A" + U32(0) + U32(0) + U32(3), true, 3},
      {"AUFS" + U32(7), true, 7},
      {"VT7", false, 0},
      {"vt7a" + U32(0) + U32(0) + U32(3), false, 0},
      {"VT7A" + U32(0) + U32(0) + "\x03", false, 0},  // 15 bytes.
      {"AUFS\x07", false, 0},
      {"ZIP!" + U32(0) + U32(0) + U32(3), false, 0},
  };
  for (const Case& c : cases) {
    TArchiveHeader header{};
    EXPECT_EQ(c.archive, Recognise(c.bytes, &header)) << c.bytes;
    if (c.archive) {
      EXPECT_EQ(c.count, header.EntryCount);
    }
  }
}

TEST(ArchiveHeader, DirectoryOfBothFormats) {
  test::ScopedTempDir dir;
  // The offsets match the layout: the data begin at 16 + 16 = 32 in the VT7A file and at 8 + 12 =
  // 20 in the VSA file. The VT7A sizes differ, 9 and 5, so exchanging the two fields would show.
  struct Case {
    const char* what;
    std::string bytes;
    TDirEntry expected;
  } cases[] = {
      // A VT7A entry holds a packed size; the directory follows 16 bytes of header.
      {"VT7A",
       "VT7A" + U32(0) + U32(0) + U32(1) + U32(0xAB) + U32(32) + U32(9) + U32(5) + "hello",
       {0xAB, 32, 9, 5}},
      // A VSA entry has none: its data are stored as they are.
      {"VSA", "AUFS" + U32(1) + U32(0xCD) + U32(20) + U32(5) + "hello", {0xCD, 20, 5, 0}},
  };
  for (const Case& c : cases) {
    TArchiveHeader header{};
    ASSERT_TRUE(Recognise(c.bytes, &header)) << c.what;
    platform::File file;
    ASSERT_TRUE(OpenForReading(&file, "archive"));
    ASSERT_TRUE(ReadArchiveHeader(&file, &header));
    TDirEntries entries;
    ASSERT_TRUE(ReadDirectory(&file, header, &entries)) << c.what;
    ASSERT_EQ(1u, entries.size()) << c.what;
    EXPECT_EQ(c.expected.Hash, entries[0].Hash) << c.what;
    EXPECT_EQ(c.expected.Offset, entries[0].Offset) << c.what;
    EXPECT_EQ(c.expected.Size, entries[0].Size) << c.what;
    EXPECT_EQ(c.expected.PackedSize, entries[0].PackedSize) << c.what;
  }
}

// Sixteen bytes follow the header, room for one entry. A count of 2 needs 32 bytes and just
// misses; 0xFFFFFFFF needs nearly 64 GiB, a product that does not fit in 32 bits.
TEST(ArchiveHeader, CountBeyondTheFileIsRefusedBeforeAllocating) {
  test::ScopedTempDir dir;
  for (uint32_t count : {2u, 0xFFFFFFFFu}) {
    TArchiveHeader header{};
    ASSERT_TRUE(Recognise("VT7A" + U32(0) + U32(0) + U32(count) + std::string(16, 'x'), &header));
    platform::File file;
    ASSERT_TRUE(OpenForReading(&file, "archive"));
    ASSERT_TRUE(ReadArchiveHeader(&file, &header));
    TDirEntries entries;
    EXPECT_FALSE(ReadDirectory(&file, header, &entries)) << count;
    // A refused directory leaves the caller's list untouched, here still empty.
    EXPECT_TRUE(entries.empty());
  }
}

}  // namespace packrift
