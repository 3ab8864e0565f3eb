/*
 * Exercises opening, reading and creating files, and DirectoryCache, against real files,
 * directories and links. The staged paths are relative, so a ScopedTempDir has to exist before the
 * first of them is touched; the fixtures hold it as a member for that reason. Where a call writes,
 * the test then looks at the disk through separate calls, so that the stored content counts as
 * well as the return value. Tests that depend on links are skipped where the system refuses to
 * make one.
 */
#include "common/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_util.h"

namespace fs = std::filesystem;

namespace {

// Creates |path| with |text| through a directory cache of its own run.
bool CreateWith(const std::string& path, std::string_view text, DirectoryCache* directories) {
  platform::File file;
  if (!CreateForWriting(&file, path, directories)) return false;
  bool written = file.Write(text.data(), text.size());
  // Close stands first so that it also runs after a failed write; with the operands swapped, the
  // short circuit would pass over it.
  return file.Close() && written;
}

}  // namespace

TEST(Files, CreateForWritingMakesMissingDirectories) {
  test::ScopedTempDir dir;
  // Puts the directory "a" in place, so that the first path below leads through one directory that
  // is found and two that have to be made.
  test::WriteFile("a/keep.txt", "");
  DirectoryCache directories;
  ASSERT_TRUE(CreateWith("a/b/c/file.bin", "xyz", &directories));
  EXPECT_EQ("xyz", test::ReadFile("a/b/c/file.bin"));
  // Backslashes separate directories in both builds.
  ASSERT_TRUE(CreateWith("a\\d\\e.bin", "", &directories));
  EXPECT_TRUE(test::FileExists("a/d/e.bin"));
}

TEST(Files, EachRunMakesItsDirectoriesInItsOwnCurrentDirectory) {
  // The same relative path from two current directories, as two runs would
  // give it: the second run must not take the first one's directories for
  // its own.
  for (int run = 0; run < 2; ++run) {
    // Both the directory and the cache belong to one round. A cache kept over both rounds would
    // still list the relative prefixes of the first, and the second file would find no directory
    // to go into.
    test::ScopedTempDir dir;
    DirectoryCache directories;
    ASSERT_TRUE(CreateWith("x/y/f.bin", "run", &directories)) << run;
    EXPECT_EQ("run", test::ReadFile("x/y/f.bin")) << run;
  }
}

TEST(Files, CreateForWritingReplacesAnExistingFile) {
  test::ScopedTempDir dir;
  test::WriteFile("f.bin", "a longer old content");
  DirectoryCache directories;
  // The new content is shorter than the old: without truncation the file would read "newonger old
  // content".
  ASSERT_TRUE(CreateWith("f.bin", "new", &directories));
  EXPECT_EQ("new", test::ReadFile("f.bin"));
}

TEST(Files, FileInTheWayOfADirectoryFails) {
  test::ScopedTempDir dir;
  test::WriteFile("a/b", "a file named b");
  platform::File file;
  DirectoryCache directories;
  // Making the directory "a/b/" fails without a report, so the failure has to surface here, when
  // the file itself cannot be created.
  EXPECT_FALSE(CreateForWriting(&file, "a/b/c/file.bin", &directories));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ("a file named b", test::ReadFile("a/b"));
}

TEST(Files, DirectoryMadeAfterAFailureIsStillUsed) {
  test::ScopedTempDir dir;
  test::WriteFile("x", "in the way");
  DirectoryCache directories;
  // Both attempts share one cache. If this one left "x/" in it, the second would skip making that
  // directory and fail as well.
  EXPECT_FALSE(CreateWith("x/y/f.bin", "", &directories));
  std::filesystem::remove("x");
  // The failed attempt must not be remembered as a made directory.
  ASSERT_TRUE(CreateWith("x/y/f.bin", "", &directories));
  EXPECT_TRUE(test::FileExists("x/y/f.bin"));
}

TEST(Files, OpenForReadingRefusesMissingFilesAndDirectories) {
  test::ScopedTempDir dir;
  std::filesystem::create_directory("d");
  platform::File file;
  EXPECT_FALSE(OpenForReading(&file, "missing.bin"));
  // On POSIX systems a plain open for reading succeeds on a directory, so the refusal takes a
  // check of its own.
  EXPECT_FALSE(OpenForReading(&file, "d"));
  test::WriteFile("f.bin", "abc");
  ASSERT_TRUE(OpenForReading(&file, "f.bin"));
  char bytes[8];
  size_t done = 0;
  // Asking for 8 bytes of a 3-byte file is no failure: the read succeeds and the count tells how
  // much arrived.
  ASSERT_TRUE(file.Read(bytes, sizeof(bytes), &done));
  EXPECT_EQ(3u, done);
}

TEST(Files, ReadWholeFileReadsFromThePositionToTheEnd) {
  test::ScopedTempDir dir;
  // Larger than one read step, so that reading on past the reported size
  // and growing the buffer are both exercised.
  std::string big(200 * 1024 + 7, 'b');
  // Marks every 997th byte with the low 8 bits of its index. A block of 65536 bytes is no multiple
  // of 997, so a block that is lost, repeated or shifted by that much moves the marks and the
  // comparison fails.
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>(i);
  struct Case {
    std::string bytes;
    uint64_t position;
  } cases[] = {{"", 0}, {"abc", 0}, {"abc", 1}, {big, 0}, {big, 65536}};
  for (const Case& c : cases) {
    test::WriteFile("f.bin", c.bytes);
    platform::File file;
    ASSERT_TRUE(OpenForReading(&file, "f.bin"));
    ASSERT_TRUE(file.Seek(c.position));
    TBuffer bytes;
    ASSERT_TRUE(ReadWholeFile(&file, &bytes));
    // The expectation is the tail from the position on: "abc" at 1 gives "bc", and the big file at
    // 65536 gives 204807 - 65536 = 139271 bytes.
    EXPECT_EQ(c.bytes.substr(c.position),
              std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        << c.bytes.size() << " at " << c.position;
  }
}
// The rules at an output name, each a staged name, the content written
// through OpenOutputFile and what the other names hold afterwards.
class OutputFileTest : public testing::Test {
 protected:
  // Writes "new" to |name| through OpenOutputFile; true when it was opened.
  bool WriteNew(const std::string& name, std::vector<platform::FileIdentity> keep = {}) {
    platform::File file;
    if (!OpenOutputFile(&file, name, platform::OutputAccess::kReadWrite, keep)) return false;
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this function
    // returns bool.
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_TRUE(file.Close());
    return true;
  }

  test::ScopedTempDir dir_;
};

TEST_F(OutputFileTest, LinkAtTheNameIsReplacedAndItsTargetUntouched) {
  fs::create_directory("outside");
  test::WriteFile("outside/x", "outside content");
  std::error_code staged;
  // The error_code overload reports a refusal as a value instead of throwing, which lets the test
  // skip rather than fail.
  fs::create_symlink("outside/x", "victim.txt", staged);
  if (staged) GTEST_SKIP() << "cannot make a link here: " << staged.message();
  fs::create_symlink("outside/gone", "dangling.txt", staged);
  if (staged) GTEST_SKIP() << "cannot make a link here: " << staged.message();
  ASSERT_TRUE(WriteNew("victim.txt"));
  ASSERT_TRUE(WriteNew("dangling.txt"));
  EXPECT_EQ("outside content", test::ReadFile("outside/x"));
  // Opening the dangling link for creation would follow it and bring this file into being.
  EXPECT_FALSE(fs::exists("outside/gone"));
  for (const char* name : {"victim.txt", "dangling.txt"}) {
    // symlink_status looks at the name itself. A plain status would follow a link left in place
    // and report its regular target.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
    EXPECT_EQ("new", test::ReadFile(name)) << name;
  }
}

TEST_F(OutputFileTest, FileWithOtherNamesIsMadeAnew) {
  test::WriteFile("mine.txt", "the user's content");
  std::error_code staged;
  fs::create_hard_link("mine.txt", "out.txt", staged);
  if (staged) GTEST_SKIP() << "cannot make a link here: " << staged.message();
  // Both names lead to one file here, so truncating it in place would empty mine.txt too.
  ASSERT_TRUE(WriteNew("out.txt"));
  EXPECT_EQ("the user's content", test::ReadFile("mine.txt"));
  EXPECT_EQ("new", test::ReadFile("out.txt"));
  // The count was 2; it drops to 1 only if out.txt no longer names the old file.
  EXPECT_EQ(1u, fs::hard_link_count("mine.txt"));
}

TEST_F(OutputFileTest, FileWithOneNameIsTruncatedInPlace) {
  test::WriteFile("out.txt", "a longer old content");
  platform::FileIdentity before, after;
  ASSERT_TRUE(platform::PathIdentity("out.txt", &before));
  ASSERT_TRUE(WriteNew("out.txt"));
  ASSERT_TRUE(platform::PathIdentity("out.txt", &after));
  EXPECT_EQ("new", test::ReadFile("out.txt"));
  // The identity, unlike the content, tells a file that was truncated from one that was removed
  // and made anew.
  EXPECT_TRUE(before == after);
}

TEST_F(OutputFileTest, KeptFilesAreRefusedWhateverPathLeadsThere) {
  test::WriteFile("names.txt", "a.xml\n");
  fs::create_directory("sub");
  platform::FileIdentity names;
  ASSERT_TRUE(platform::PathIdentity("names.txt", &names));
  EXPECT_FALSE(WriteNew("names.txt", {names}));
  // "sub" has to exist for this path to resolve. The matching identity stands second in the list,
  // so looking at the first entry alone is not enough.
  EXPECT_FALSE(WriteNew("sub/../names.txt", {platform::FileIdentity{}, names}));
  EXPECT_EQ("a.xml\n", test::ReadFile("names.txt"));
  EXPECT_TRUE(WriteNew("other.txt", {names}));
  std::error_code staged;
  fs::create_hard_link("names.txt", "hard.txt", staged);
  if (staged) GTEST_SKIP() << "cannot make a link here: " << staged.message();
  // Having two names would by itself get hard.txt removed and made anew; the match with a kept
  // file has to come before that rule.
  EXPECT_FALSE(WriteNew("hard.txt", {names}));
  EXPECT_EQ("a.xml\n", test::ReadFile("names.txt"));
}

TEST_F(OutputFileTest, DirectoryAtTheNameIsLeftAlone) {
  fs::create_directory("d");
  // The directory is empty, so a removal meant for links or files with several names could succeed
  // on it; the next check shows that none happened.
  EXPECT_FALSE(WriteNew("d"));
  EXPECT_TRUE(fs::is_directory("d"));
}

// Confinement to the base directory, with links staged where the system can
// make them.
class ConfinesTest : public testing::Test {
 protected:
  // Makes each link (target, name); false when the system cannot.
  bool MakeLinks(std::initializer_list<std::pair<const char*, const char*>> links) {
    for (const auto& [target, name] : links) {
      std::error_code staged;
      // A relative target is resolved from the directory that holds the link, not from the current
      // one: "../../outside" at graphics-hd/up climbs out of graphics-hd and then out of work.
      fs::create_directory_symlink(target, name, staged);
      if (staged) return false;
    }
    return true;
  }

  struct Case {
    const char* path;
    bool inside;
  };
  void ExpectConfines(DirectoryCache* directories, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(c.inside, directories->Confines(c.path)) << c.path;
  }

  test::ScopedTempDir dir_;
};

TEST_F(ConfinesTest, PlainAndMissingDirectoriesStayInside) {
  fs::create_directories("work/a");
  // Makes "work" the base, since a cache without a base name takes the current directory. The
  // temporary directory above it then counts as outside.
  fs::current_path("work");
  DirectoryCache directories;
  ExpectConfines(&directories, {{"file.txt", true},
                                {"a/file.txt", true},
                                {"a/missing/deeper/file.txt", true},
                                {"missing/file.txt", true},
                                {"/etc/file.txt", false}});
}

TEST_F(ConfinesTest, LinksAreFollowedOnlyWhenTheyStayInside) {
  fs::create_directories("outside");
  fs::create_directories("work/graphics-hd/sub");
  fs::current_path("work");
  // "here" resolves to work, the base itself, which counts as inside. "graphics" stays inside, but
  // "graphics/up" leaves through a second link, so accepting a directory must not settle the
  // answer for what lies below it.
  if (!MakeLinks({{"graphics-hd", "graphics"},
                  {"../outside", "out"},
                  {"graphics-hd/sub/../..", "here"},
                  {"../outside/gone", "dangling"},
                  {"../../outside", "graphics-hd/up"}})) {
    GTEST_SKIP() << "cannot make links here";
  }
  DirectoryCache directories;
  // Twice each: the second answer comes from the cache.
  for (int round = 0; round < 2; ++round) {
    ExpectConfines(&directories, {{"graphics/x.tex", true},
                                  {"graphics/sub/x.tex", true},
                                  {"here/x.tex", true},
                                  {"out/x.txt", false},
                                  {"out/a/b/x.txt", false},
                                  {"dangling/x.txt", false},
                                  {"graphics/up/x.txt", false}});
  }
  // Nothing was made on the way.
  EXPECT_FALSE(fs::exists("../outside/a"));
  // Covers "gone" as well, the missing target of the dangling link.
  EXPECT_TRUE(fs::is_empty("../outside"));
}

TEST_F(ConfinesTest, TheBaseIsWhereTheRunWrites) {
  fs::create_directories("work/out/inside");
  fs::current_path("work");
  // Seen from out/, "inside" is out/inside and ".." is work. The latter is the parent of the base,
  // so it is refused here, though it would pass if work were the base.
  if (!MakeLinks({{"inside", "out/link"}, {"..", "out/up"}}))
    GTEST_SKIP() << "cannot make links here";
  DirectoryCache directories("out/");
  // The current directory lies outside the base.
  ExpectConfines(&directories, {{"out/x.txt", true},
                                {"out/link/x.txt", true},
                                {"out/up/x.txt", false},
                                {"elsewhere/x.txt", false}});
}
