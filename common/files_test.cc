/*
 * Exercises confined file creation, output files and whole-file reading on a real disk, with each
 * test working in a temporary directory of its own. A test stages files, directories or links by
 * relative names, makes its attempt through CreateWith or WriteNew, then reads the disk back to
 * show what was written and what was left alone. The temporary directory has to exist before the
 * first relative name is used, so it is declared first or held by the fixture. The confinement
 * tests run twice, once for each way of resolving a path, and must give the same outcomes both
 * times. Where links cannot be made, the tests that need them skip instead of failing.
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

using Outcome = ConfinedFolder::Outcome;

// Creates |name| with |text| below |folder|; the outcome of the creation.
Outcome CreateWith(const std::string& name, std::string_view text, ConfinedFolder* folder,
                   bool keep_existing = false, std::vector<platform::FileIdentity> own = {}) {
  platform::File file;
  Outcome made = folder->Create(&file, name, keep_existing, own);
  // Any other outcome goes straight back to the caller, so the tests can compare refusals as well
  // as successes; there is nothing to write then.
  if (made != Outcome::kCreated) return made;
  // EXPECT rather than ASSERT, since a fatal googletest assertion can only stand in a function
  // that returns void.
  EXPECT_TRUE(file.Write(text.data(), text.size()));
  EXPECT_TRUE(file.Close());
  return made;
}

}  // namespace

TEST(Files, CreateMakesMissingDirectories) {
  test::ScopedTempDir dir;
  // Makes "a" exist beforehand, so that the next creation has to pass through a present directory
  // and make only "b" and "c".
  test::WriteFile("a/keep.txt", "");
  ConfinedFolder folder;
  ASSERT_EQ(Outcome::kCreated, CreateWith("a/b/c/file.bin", "xyz", &folder));
  EXPECT_EQ("xyz", test::ReadFile("a/b/c/file.bin"));
  // Backslashes separate directories in both builds.
  ASSERT_EQ(Outcome::kCreated, CreateWith("a\\d\\e.bin", "", &folder));
  EXPECT_TRUE(test::FileExists("a/d/e.bin"));
}

TEST(Files, ANameEndsAtItsFirstNul) {
  // The system reads a path up to its NUL, so the folders after it are not
  // made: the file is the name before it, whether it is there or not.
  test::ScopedTempDir dir;
  ConfinedFolder folder;
  // The explicit length carries the NUL into the string; built from the bare literal it would end
  // at "d". All 12 characters are passed, yet the file made is "d", and neither "sub" nor "f.bin"
  // plays a part.
  ASSERT_EQ(Outcome::kCreated, CreateWith(std::string("d\0/sub\\f.bin", 12), "one", &folder));
  EXPECT_EQ("one", test::ReadFile("d"));
  ASSERT_EQ(Outcome::kCreated, CreateWith(std::string("d\0\0x/g.bin", 10), "two", &folder));
  EXPECT_EQ("two", test::ReadFile("d"));
  // Here 5 counts the four characters and the literal's own terminator, so the name holds two
  // NULs. Only "e" is looked up and is free, while "d" in the next check was made above and counts
  // as a file to keep.
  EXPECT_EQ(Outcome::kFree, folder.Look(std::string("e\0/d", 5), true));
  EXPECT_EQ(Outcome::kKept, folder.Look(std::string("d\0/e", 5), true));
}

TEST(Files, EachRunMakesItsDirectoriesInItsOwnFolder) {
  // The same relative name in two folders, as two runs would give it: the
  // second run must not take the first one's directories for its own.
  for (int run = 0; run < 2; ++run) {
    // Both objects are new on each pass and are destroyed in reverse order at its end, the
    // confined folder before the directory it worked in.
    test::ScopedTempDir dir;
    ConfinedFolder folder;
    ASSERT_EQ(Outcome::kCreated, CreateWith("x/y/f.bin", "run", &folder)) << run;
    EXPECT_EQ("run", test::ReadFile("x/y/f.bin")) << run;
  }
}

TEST(Files, TheFolderIsMadeAtTheFirstFile) {
  test::ScopedTempDir dir;
  ConfinedFolder folder("out/deeper");
  // Looking must leave no trace: the name is reported free although its folder does not exist, and
  // the folder is still missing afterwards.
  EXPECT_EQ(Outcome::kFree, folder.Look("f.bin", true));
  EXPECT_FALSE(fs::exists("out"));
  ASSERT_EQ(Outcome::kCreated, CreateWith("f.bin", "in", &folder));
  EXPECT_EQ("in", test::ReadFile("out/deeper/f.bin"));
}

TEST(Files, CreateReplacesAnExistingFileWithANewOne) {
  test::ScopedTempDir dir;
  test::WriteFile("f.bin", "a longer old content");
  // A reader that holds the old file keeps it whole. On Windows it keeps
  // the name from being written anew at all.
  platform::File reader;
  // Opened before the replacement, so that the handle belongs to the old file whatever the name
  // leads to later.
  ASSERT_TRUE(OpenForReading(&reader, "f.bin"));
  ConfinedFolder folder;
  // Where an open file cannot be removed, the first attempt has to fail with the old content
  // whole. Closing the reader then clears the way for the same call to succeed.
  if (!platform::kOpenFilesRemovable) {
    EXPECT_EQ(Outcome::kFailed, CreateWith("f.bin", "new", &folder));
    EXPECT_EQ("a longer old content", test::ReadFile("f.bin"));
    reader.Close();
  }
  ASSERT_EQ(Outcome::kCreated, CreateWith("f.bin", "new", &folder));
  EXPECT_EQ("new", test::ReadFile("f.bin"));
  if (!platform::kOpenFilesRemovable) return;
  TBuffer old;
  // Nothing has read from this handle yet, so it starts at 0 and must give all 20 old bytes, not
  // the 3 new ones now under the name.
  ASSERT_TRUE(ReadWholeFile(&reader, &old));
  EXPECT_EQ("a longer old content",
            std::string(reinterpret_cast<const char*>(old.data()), old.size()));
}

TEST(Files, KeptAndOwnNamesAreLeftAsTheyAre) {
  test::ScopedTempDir dir;
  test::WriteFile("kept.bin", "kept");
  test::WriteFile("own.bin", "own");
  fs::create_directory("d");
  platform::FileIdentity own;
  // Own files are recognised by identity, not by spelling, so the identity is taken while the file
  // is still the staged one.
  ASSERT_TRUE(platform::PathIdentity("own.bin", &own));
  ConfinedFolder folder;
  struct Case {
    const char* name;
    bool keep;
    // The keep flag protects files only: "d" fails with it and without it. A "." segment is
    // accepted and leads to the same file, but "a/../b.bin" is refused as outside although it
    // would end up inside, because ".." in a given name is not followed.
    Outcome outcome;
  } cases[] = {{"kept.bin", true, Outcome::kKept},     {"kept.bin/.", true, Outcome::kKept},
               {"./kept.bin", true, Outcome::kKept},   {"own.bin", false, Outcome::kFailed},
               {"d", false, Outcome::kFailed},         {"d", true, Outcome::kFailed},
               {"d/.", false, Outcome::kFailed},       {"free.bin", true, Outcome::kCreated},
               {"/abs.bin", false, Outcome::kOutside}, {"a/../b.bin", false, Outcome::kOutside}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.outcome, CreateWith(c.name, "new", &folder, c.keep, {own})) << c.name;
  }
  // None of the refused cases may have written "new" on its way to the refusal.
  EXPECT_EQ("kept", test::ReadFile("kept.bin"));
  EXPECT_EQ("own", test::ReadFile("own.bin"));
  EXPECT_TRUE(fs::is_directory("d"));
  // A file made here is no file to keep for a later name.
  EXPECT_EQ(Outcome::kCreated, CreateWith("kept.bin", "replaced", &folder, false, {own}));
  EXPECT_EQ("replaced", test::ReadFile("kept.bin"));
}

TEST(Files, CreateNewTakesOnlyAFreeName) {
  test::ScopedTempDir dir;
  test::WriteFile("taken.bin", "old");
  ConfinedFolder folder;
  platform::File file;
  // Unlike Create, which replaces a file it finds, CreateNew fails on a taken name and leaves the
  // content alone. The same file object can be used for the next attempt.
  EXPECT_EQ(Outcome::kFailed, folder.CreateNew(&file, "taken.bin"));
  EXPECT_EQ("old", test::ReadFile("taken.bin"));
  EXPECT_EQ(Outcome::kCreated, folder.CreateNew(&file, "sub/free.bin"));
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(test::FileExists("sub/free.bin"));
}

TEST(Files, FileInTheWayOfADirectoryFails) {
  test::ScopedTempDir dir;
  test::WriteFile("a/b", "a file named b");
  ConfinedFolder folder;
  // "b" would have to be a directory here. The path does not lead out of the folder, so the
  // outcome is kFailed and not kOutside, and the file is not removed to make room.
  EXPECT_EQ(Outcome::kFailed, CreateWith("a/b/c/file.bin", "", &folder));
  EXPECT_EQ("a file named b", test::ReadFile("a/b"));
}

TEST(Files, DirectoryMadeAfterAFailureIsStillUsed) {
  test::ScopedTempDir dir;
  test::WriteFile("x", "in the way");
  ConfinedFolder folder;
  EXPECT_EQ(Outcome::kFailed, CreateWith("x/y/f.bin", "", &folder));
  // Clears the way on disk while the same folder object lives on, so anything it wrongly
  // remembered from the failure would show in the next creation.
  std::filesystem::remove("x");
  // The failed attempt must not be remembered as a made directory.
  ASSERT_EQ(Outcome::kCreated, CreateWith("x/y/f.bin", "", &folder));
  EXPECT_TRUE(test::FileExists("x/y/f.bin"));
}

TEST(Files, OpenForReadingRefusesMissingFilesAndDirectories) {
  test::ScopedTempDir dir;
  std::filesystem::create_directory("d");
  platform::File file;
  EXPECT_FALSE(OpenForReading(&file, "missing.bin"));
  // A directory is refused at the opening itself, not at the first read.
  EXPECT_FALSE(OpenForReading(&file, "d"));
  test::WriteFile("f.bin", "abc");
  ASSERT_TRUE(OpenForReading(&file, "f.bin"));
  char bytes[8];
  size_t done = 0;
  // Asking for 8 bytes of a 3-byte file succeeds; the end of the file shows only in the smaller
  // count.
  ASSERT_TRUE(file.Read(bytes, sizeof(bytes), &done));
  EXPECT_EQ(3u, done);
}

TEST(Files, ReadWholeFileReadsFromThePositionToTheEnd) {
  test::ScopedTempDir dir;
  // Larger than one read step, so that reading on past the reported size
  // and growing the buffer are both exercised.
  std::string big(200 * 1024 + 7, 'b');
  // Marks every 997th byte with the low byte of its index, for example 229 at index 997. The 206
  // marks all differ, so a piece that is lost, repeated or put in the wrong place changes the
  // comparison, which plain 'b's might hide.
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>(i);
  struct Case {
    std::string bytes;
    uint64_t position;
  } cases[] = {{"", 0}, {"abc", 0}, {"abc", 1}, {big, 0}, {big, 65536}};
  for (const Case& c : cases) {
    test::WriteFile("f.bin", c.bytes);
    platform::File file;
    ASSERT_TRUE(OpenForReading(&file, "f.bin"));
    // Reading must begin here and not at the start: "abc" from 1 gives "bc", and the 204807 bytes
    // from 65536 give the last 139271.
    ASSERT_TRUE(file.Seek(c.position));
    TBuffer bytes;
    ASSERT_TRUE(ReadWholeFile(&file, &bytes));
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
    // False means that the opening was refused, and nothing is written then. A write that fails
    // after the opening is reported as a test failure instead.
    if (!OpenOutputFile(&file, name, platform::OutputAccess::kReadWrite, keep)) return false;
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_TRUE(file.Close());
    return true;
  }

  test::ScopedTempDir dir_;
};

TEST_F(OutputFileTest, LinkAtTheNameIsReplacedAndItsTargetUntouched) {
  fs::create_directory("outside");
  test::WriteFile("outside/x", "outside content");
  // With an error code the filesystem calls report a refusal instead of throwing, so a system that
  // forbids links leads to a skip.
  std::error_code staged;
  fs::create_symlink("outside/x", "victim.txt", staged);
  if (staged) GTEST_SKIP() << "cannot make a link here: " << staged.message();
  // The target does not exist. Opening through this link would create it, which the check on
  // "outside/gone" would catch.
  fs::create_symlink("outside/gone", "dangling.txt", staged);
  if (staged) GTEST_SKIP() << "cannot make a link here: " << staged.message();
  ASSERT_TRUE(WriteNew("victim.txt"));
  ASSERT_TRUE(WriteNew("dangling.txt"));
  EXPECT_EQ("outside content", test::ReadFile("outside/x"));
  EXPECT_FALSE(fs::exists("outside/gone"));
  for (const char* name : {"victim.txt", "dangling.txt"}) {
    // symlink_status looks at the name itself without following it, so a link still in place would
    // fail here even if its target were a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
    EXPECT_EQ("new", test::ReadFile(name)) << name;
  }
}

TEST_F(OutputFileTest, FileWithOtherNamesIsMadeAnew) {
  test::WriteFile("mine.txt", "the user's content");
  std::error_code staged;
  // Both names now stand for one file, so writing into "out.txt" in place would change "mine.txt"
  // too.
  fs::create_hard_link("mine.txt", "out.txt", staged);
  if (staged) GTEST_SKIP() << "cannot make a link here: " << staged.message();
  ASSERT_TRUE(WriteNew("out.txt"));
  EXPECT_EQ("the user's content", test::ReadFile("mine.txt"));
  EXPECT_EQ("new", test::ReadFile("out.txt"));
  // Staging raised the count to 2; back at 1, "out.txt" has become a separate file.
  EXPECT_EQ(1u, fs::hard_link_count("mine.txt"));
}

TEST_F(OutputFileTest, FileWithOneNameIsReplacedByANewFile) {
  test::WriteFile("out.txt", "a longer old content");
  // Held open, the old file keeps its number and its content (where a file
  // held open can be replaced at all).
  platform::File reader;
  if (platform::kOpenFilesRemovable) {
    ASSERT_TRUE(OpenForReading(&reader, "out.txt"));
  }
  platform::FileIdentity before, after;
  ASSERT_TRUE(platform::PathIdentity("out.txt", &before));
  ASSERT_TRUE(WriteNew("out.txt"));
  ASSERT_TRUE(platform::PathIdentity("out.txt", &after));
  EXPECT_EQ("new", test::ReadFile("out.txt"));
  if (!platform::kOpenFilesRemovable) return;
  // The comparison means something only while the reader holds the old file, since the system may
  // give a freed file number to the next file made.
  EXPECT_FALSE(before == after);
  TBuffer old;
  ASSERT_TRUE(ReadWholeFile(&reader, &old));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(old.data()), old.size()),
            "a longer old content");
}

TEST_F(OutputFileTest, KeptFilesAreRefusedWhateverPathLeadsThere) {
  test::WriteFile("names.txt", "a.xml\n");
  fs::create_directory("sub");
  platform::FileIdentity names;
  ASSERT_TRUE(platform::PathIdentity("names.txt", &names));
  EXPECT_FALSE(WriteNew("names.txt", {names}));
  // The empty identity in front checks that the whole list is searched, and the detour through
  // "sub" that the file is compared rather than its path.
  EXPECT_FALSE(WriteNew("sub/../names.txt", {platform::FileIdentity{}, names}));
  EXPECT_EQ("a.xml\n", test::ReadFile("names.txt"));
  EXPECT_TRUE(WriteNew("other.txt", {names}));
  std::error_code staged;
  fs::create_hard_link("names.txt", "hard.txt", staged);
  if (staged) GTEST_SKIP() << "cannot make a link here: " << staged.message();
  // A hard link shares the identity of the kept file, so it is refused under a name that was never
  // listed.
  EXPECT_FALSE(WriteNew("hard.txt", {names}));
  EXPECT_EQ("a.xml\n", test::ReadFile("names.txt"));
}

TEST_F(OutputFileTest, DirectoryAtTheNameIsLeftAlone) {
  fs::create_directory("d");
  EXPECT_FALSE(WriteNew("d"));
  EXPECT_TRUE(fs::is_directory("d"));
}

// Confinement to the folder, with links staged where the system can make
// them; each case is run with the path resolved by the kernel where it can
// and walked one segment at a time.
class ConfinesTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { platform::ResolveBeneathInKernel(GetParam()); }
  // The switch lies outside the fixture and would outlast the test, so the kernel's way is turned
  // on again for whatever runs next.
  void TearDown() override { platform::ResolveBeneathInKernel(true); }

  // Makes each link (target, name); false when the system cannot.
  bool MakeLinks(std::initializer_list<std::pair<const char*, const char*>> links) {
    for (const auto& [target, name] : links) {
      std::error_code staged;
      // The target is stored as written and is resolved from the directory that holds the link,
      // not from the current one.
      fs::create_directory_symlink(target, name, staged);
      // Returned to the test, because GTEST_SKIP leaves only the function it stands in; links made
      // before the failure stay.
      if (staged) return false;
    }
    return true;
  }

  struct Case {
    const char* name;
    bool inside;
  };
  // Each name looked at, then created: kOutside for the names that lead out.
  void ExpectConfines(ConfinedFolder* folder, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      // Only inside or outside is compared here, and the creation that follows must agree with it.
      // The cases share one folder, so directories made for one name are there for the next.
      EXPECT_EQ(c.inside, folder->Look(c.name, false) != Outcome::kOutside) << c.name;
      EXPECT_EQ(c.inside ? Outcome::kCreated : Outcome::kOutside, CreateWith(c.name, "", folder))
          << c.name;
    }
  }

  test::ScopedTempDir dir_;
};

// Bool() supplies false and true, and the lambda turns them into readable test name endings.
INSTANTIATE_TEST_SUITE_P(Resolution, ConfinesTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "InKernel" : "BySegment";
                         });

TEST_P(ConfinesTest, PlainAndMissingDirectoriesStayInside) {
  fs::create_directories("work/a");
  // Moves one level down, so that the folder has surroundings within the temporary directory that
  // a name could escape into.
  fs::current_path("work");
  ConfinedFolder folder;
  ExpectConfines(&folder, {{"file.txt", true},
                           {"a/file.txt", true},
                           {"a/missing/deeper/file.txt", true},
                           {"missing/file.txt", true},
                           {"/etc/file.txt", false}});
}

TEST_P(ConfinesTest, LinksAreFollowedOnlyWhenTheyStayInside) {
  fs::create_directories("outside");
  fs::create_directories("work/graphics-hd/sub");
  fs::current_path("work");
  // "here" climbs back to "work" itself and so stays inside, although its target contains "..".
  // "graphics-hd/up" climbs twice, to "work" and then past it, and so reaches "outside".
  if (!MakeLinks({{"graphics-hd", "graphics"},
                  {"../outside", "out"},
                  {"graphics-hd/sub/../..", "here"},
                  {"../outside/gone", "dangling"},
                  {"../../outside", "graphics-hd/up"}})) {
    GTEST_SKIP() << "cannot make links here";
  }
  ConfinedFolder folder;
  // "graphics/up/x.txt" passes one link that stays inside before one that leads out, so checking
  // the first link alone would not be enough.
  ExpectConfines(&folder, {{"graphics/x.tex", true},
                           {"graphics/sub/x.tex", true},
                           {"here/y.tex", true},
                           {"out/x.txt", false},
                           {"out/a/b/x.txt", false},
                           {"dangling/x.txt", false},
                           {"graphics/up/x.txt", false}});
  EXPECT_TRUE(test::FileExists("graphics-hd/x.tex"));
  EXPECT_TRUE(test::FileExists("graphics-hd/sub/x.tex"));
  EXPECT_TRUE(test::FileExists("y.tex"));
  // Nothing was made on the way.
  EXPECT_TRUE(fs::is_empty("../outside"));
}

TEST_P(ConfinesTest, ALinkSwappedInAfterwardsIsNotFollowed) {
  fs::create_directories("outside");
  fs::create_directories("work/sub");
  fs::current_path("work");
  ConfinedFolder folder;
  // The folder has now used "sub" as a real directory, which is what makes the swap below a test
  // of anything it remembers.
  ASSERT_EQ(Outcome::kCreated, CreateWith("sub/first.txt", "1", &folder));
  fs::rename("sub", "sub.old");
  if (!MakeLinks({{"../outside", "sub"}})) GTEST_SKIP() << "cannot make links here";
  EXPECT_EQ(Outcome::kOutside, CreateWith("sub/second.txt", "2", &folder));
  EXPECT_TRUE(fs::is_empty("../outside"));
}

TEST_P(ConfinesTest, ALinkToAFileOnThePathIsNoEscape) {
  fs::current_path(dir_.path());
  test::WriteFile("t.txt", "target");
  std::error_code staged;
  fs::create_symlink("t.txt", "f", staged);
  if (staged) GTEST_SKIP() << "cannot make links here";
  ConfinedFolder folder;
  // The link stays inside, so this is not kOutside, and nothing exists at the name. Creation still
  // fails, because "f" leads to a file and cannot hold "x.bin".
  EXPECT_EQ(Outcome::kFree, folder.Look("f/x.bin", false));
  EXPECT_EQ(Outcome::kFailed, CreateWith("f/x.bin", "", &folder));
  EXPECT_EQ("target", test::ReadFile("t.txt"));
}

TEST_P(ConfinesTest, TheFolderIsWhereTheRunWrites) {
  fs::create_directories("work/out/inside");
  fs::current_path("work");
  // "out/up" leads to "work", the current directory. That is still outside, since the limit is the
  // folder given to ConfinedFolder and not the place the program runs in.
  if (!MakeLinks({{"inside", "out/link"}, {"..", "out/up"}}))
    GTEST_SKIP() << "cannot make links here";
  ConfinedFolder folder("out");
  ExpectConfines(&folder, {{"x.txt", true}, {"link/x.txt", true}, {"up/x.txt", false}});
  EXPECT_TRUE(test::FileExists("out/x.txt"));
  EXPECT_TRUE(test::FileExists("out/inside/x.txt"));
}
