/*
 * Builds small VT7A archives in memory, runs them through ExtractArchive in a temporary directory,
 * and compares the captured console text and the files left behind with exact expectations. Vt7a
 * lays out the archive bytes from entries made by Packed, Stored or by hand, and Extract does the
 * walk and returns what was printed. Paths are relative throughout, so a test sets up its
 * ScopedTempDir before it writes or extracts anything. The last test needs no files: it checks
 * ShareThreads against a table of thread counts and actions.
 */
#include "extractor/extract_archive.h"

#include <gtest/gtest.h>

#include "common/pattern_walk.h"
#include "common/text.h"
#include "extractor/name_hash.h"
#include "tests/test_util.h"

namespace packrift {

using test::U32;

namespace {

struct Entry {
  uint32_t hash;
  std::string stored;
  uint32_t size;
  uint32_t packed_size;
  // Zero means that Vt7a works out the offset; another value goes into the directory as it is,
  // which lets an entry point outside the archive.
  uint32_t offset_override = 0;
};

// A VT7A archive whose data follow the directory in entry order.
std::string Vt7a(const std::vector<Entry>& entries) {
  std::string directory;
  std::string data;
  // The data start after a 16-byte header and 16 bytes per directory entry: with two entries the
  // first data byte is at 48, and if that entry stores 5 bytes the second is at 53.
  uint32_t offset = 16 + 16 * static_cast<uint32_t>(entries.size());
  for (const Entry& e : entries) {
    uint32_t at =
        e.offset_override != 0 ? e.offset_override : offset + static_cast<uint32_t>(data.size());
    directory += U32(e.hash) + U32(at) + U32(e.size) + U32(e.packed_size);
    data += e.stored;
  }
  return "VT7A" + U32(0) + U32(0) + U32(static_cast<uint32_t>(entries.size())) + directory + data;
}

// The directory gets both lengths: the inflated size from the plain text, the packed size from the
// compressed stream.
Entry Packed(uint32_t hash, const std::string& data) {
  std::string stream = test::Compress(data);
  return {hash, stream, static_cast<uint32_t>(data.size()), static_cast<uint32_t>(stream.size())};
}

// A packed size of 0 marks an entry whose bytes are stored as they are, so only the plain size is
// given.
Entry Stored(uint32_t hash, const std::string& data) {
  return {hash, data, static_cast<uint32_t>(data.size()), 0};
}

// The run keeps pointers to the name list and the folder, so both are declared before it and
// outlive the walk. Threads stays at its zero defaults, which puts every entry on the calling
// thread, and with Output and Locations null nothing is harvested.
std::string Extract(const std::string& names_text, bool skip_unknown) {
  TNameList names;
  names.Parse(names_text);
  ConfinedFolder directories;
  TExtractionRun run;
  run.SkipUnknown = skip_unknown;
  run.Names = &names;
  run.Directories = &directories;
  test::CapturedConsole console;
  WalkPattern("a.vt7a", "  invalid", [&run](platform::File* file, const std::string& name) {
    TArchiveHeader header;
    if (!ReadArchiveHeader(file, &header)) return false;
    ExtractArchive(file, name, header, run);
    return true;
  });
  return console.Text();
}

}  // namespace

// Each entry takes a different way through the extraction, and a failing one adds its line below
// its progress line without stopping those after it. An entry without a known name falls back to
// the archive name plus its key as eight hex digits.
TEST(ExtractArchive, EveryEntryLine) {
  test::ScopedTempDir dir;
  uint32_t named = HashName("dir/sub/x.txt");
  uint32_t unsafe = HashName("../escape.txt");
  Entry short_stream = Packed(HashName("short.txt"), "abc");
  short_stream.size = 4;  // The stream yields one byte less.
  test::WriteFile("a.vt7a", Vt7a({
                                Packed(named, "named content"),
                                Stored(0x0012ABCD, "fallback"),
                                Stored(unsafe, "nope"),
                                short_stream,
                                {0x11, "", 10, 0, 0x7FFFFFFF},  // Offset past the end.
                                Stored(0x22, ""),
                            }));
  std::string out = Extract("dir/sub/x.txt\n../escape.txt\nshort.txt\n", false);
  EXPECT_EQ(
      "a.vt7a\n"
      "  " +
          HexKey(named) +
          " dir/sub/x.txt\n"
          "  0012ABCD a.vt7a_0012ABCD.dat\n"
          "  " +
          HexKey(unsafe) +
          " ../escape.txt\n"
          "    unsafe output name\n"
          "  " +
          HexKey(short_stream.hash) +
          " short.txt\n"
          "    decompression error\n"
          "  00000011 a.vt7a_00000011.dat\n"
          "    read error\n"
          "  00000022 a.vt7a_00000022.dat\n",
      out);
  EXPECT_EQ("named content", test::ReadFile("dir/sub/x.txt"));
  EXPECT_EQ("fallback", test::ReadFile("a.vt7a_0012ABCD.dat"));
  EXPECT_FALSE(test::FileExists("../escape.txt"));
  EXPECT_EQ(short_stream.stored, test::ReadFile("short.txt"));  // The packed bytes as read.
  // A failed read leaves no file, unlike the failed inflation above, which leaves the packed
  // bytes.
  EXPECT_FALSE(test::FileExists("a.vt7a_00000011.dat"));
  EXPECT_EQ("", test::ReadFile("a.vt7a_00000022.dat"));
  // An entry of size 0 still makes its file, so existence is checked apart from the contents.
  EXPECT_TRUE(test::FileExists("a.vt7a_00000022.dat"));
}

// With no names given, both keys are unknown: the archive's own line is printed, but no progress
// line and no file follow.
TEST(ExtractArchive, SkipUnknownIsSilent) {
  test::ScopedTempDir dir;
  test::WriteFile("a.vt7a", Vt7a({Stored(1, "x"), Stored(2, "y")}));
  EXPECT_EQ("a.vt7a\n", Extract("", true));
  EXPECT_FALSE(test::FileExists("a.vt7a_00000001.dat"));
}

TEST(ExtractArchive, ArchiveLevelLines) {
  test::ScopedTempDir dir;
  test::WriteFile("a.vt7a", "VT7A" + U32(0) + U32(0) + U32(0));
  EXPECT_EQ("a.vt7a\n  archive is empty\n", Extract("", false));
  // Two entries announced, one present: nothing is extracted.
  std::string one = Vt7a({Stored(1, "x")});
  // Dropping the 16-byte header of the one-entry archive leaves 16 directory bytes and 1 data
  // byte, 17 in all, where a count of two calls for 32.
  test::WriteFile("a.vt7a", "VT7A" + U32(0) + U32(0) + U32(2) + one.substr(16));
  EXPECT_EQ("a.vt7a\n  error reading structures\n", Extract("", false));
  EXPECT_FALSE(test::FileExists("a.vt7a_00000001.dat"));
}

// A directory already holds the first output name, so that file can't be opened; the second entry
// must still be extracted.
TEST(ExtractArchive, DirectoryInTheWayGivesOpeningError) {
  test::ScopedTempDir dir;
  std::filesystem::create_directory("taken");
  test::WriteFile("a.vt7a", Vt7a({Stored(HashName("taken"), "x"), Stored(3, "y")}));
  EXPECT_EQ("a.vt7a\n  " + HexKey(HashName("taken")) +
                " taken\n    error opening output file\n"
                "  00000003 a.vt7a_00000003.dat\n",
            Extract("taken\n", false));
}

}  // namespace packrift

namespace packrift {

// The shares and the calling thread add up to the threads asked for (a list
// takes none): the names output's thread among them, the writers only when
// nothing is harvested.
TEST(ShareThreads, EveryThreadCountedOnce) {
  // For 16 threads extracting without harvest, 15 remain besides the caller: an eighth, rounded
  // down, is 1 writer, leaving 14 loaders. With 3 threads the eighth of 2 would be 0 and is raised
  // to 1, while with 2 the single spare thread has to load.
  struct Case {
    unsigned threads;
    TEntryAction action;
    bool harvest;
    bool names_behind;
    TThreadShares shares;
  } cases[] = {
      {1, TEntryAction::kExtract, false, false, {0, 0, false}},
      {2, TEntryAction::kExtract, false, false, {1, 0, false}},
      {3, TEntryAction::kExtract, false, false, {1, 1, false}},
      {16, TEntryAction::kExtract, false, false, {14, 1, false}},
      {16, TEntryAction::kTest, false, false, {15, 0, false}},
      {16, TEntryAction::kList, false, false, {0, 0, false}},
      {2, TEntryAction::kExtract, true, true, {1, 0, false}},
      {3, TEntryAction::kExtract, true, true, {1, 0, true}},
      {16, TEntryAction::kExtract, true, true, {14, 0, true}},
      {16, TEntryAction::kExtract, true, false, {15, 0, false}},
  };
  for (const Case& c : cases) {
    TThreadShares got = ShareThreads(c.threads, c.action, c.harvest, c.names_behind);
    EXPECT_EQ(c.shares.loaders, got.loaders) << c.threads << " threads";
    EXPECT_EQ(c.shares.writers, got.writers) << c.threads << " threads";
    EXPECT_EQ(c.shares.names_thread, got.names_thread) << c.threads << " threads";
  }
}

}  // namespace packrift
