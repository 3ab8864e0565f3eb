// platform_test.cc: the contract of platform.h, run against whichever
// backend the build links.
#include "common/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test a directory of its own. Tests stage files there through the standard library,
// call the platform functions on them, and mostly check the outcome through the standard library
// again, so that a backend is not judged by its own reading alone. The standard library gets dir_
// / name, while the platform functions get text, mostly from Path, because how they treat
// separators is part of what is tested.
class PlatformTest : public testing::Test {
 protected:
  // The random suffix keeps runs that share the temporary directory apart. A failure in
  // create_directories throws, which fails the test before its body starts.
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("platform_test_" + std::to_string(random()));
    fs::create_directories(dir_);
  }

  // Runs after a failed assertion or a skip as well. The overload with an error code is used so
  // that a directory that cannot be removed does not throw and turn a passed test into a failed
  // one.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // |name| inside the test directory, as text with a forward slash, which
  // both backends take as a separator.
  std::string Path(const std::string& name) const { return dir_.string() + "/" + name; }

  // Replaces what the name held. The directories in |name| must exist already. A failed
  // ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test goes on.
  void WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << name;
  }

  // A file that cannot be opened reads as an empty string, so compare with text that is not empty
  // when the file's existence matters.
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Returns the matches sorted, so that tests can compare whole lists. An empty list has two
  // meanings, nothing matched or the directory could not be searched; |searched| tells them apart.
  std::vector<std::string> Find(const std::string& pattern, bool* searched = nullptr) const {
    std::vector<std::string> names;
    bool result = platform::FindFiles(pattern, &names);
    if (searched != nullptr) *searched = result;
    std::sort(names.begin(), names.end());  // The order is the platform's.
    return names;
  }

  fs::path dir_;
};

using Names = std::vector<std::string>;

TEST_F(PlatformTest, FindFilesDeliversFilesAndSkipsDirectories) {
  WriteFile("a.bin", "a");
  WriteFile("b.bin", "");
  WriteFile(".dot.bin", "dot");
  WriteFile("c.txt", "c");
  // The name matches "*.bin", so only its being a directory can keep it out of the results.
  fs::create_directory(dir_ / "dir.bin");
  fs::create_directory(dir_ / "empty");

  EXPECT_EQ(Find(Path("*.bin")), (Names{".dot.bin", "a.bin", "b.bin"}));
  // "?" stands for exactly one character: "a.bin" fits, ".dot.bin" is too long.
  EXPECT_EQ(Find(Path("?.bin")), (Names{"a.bin", "b.bin"}));
  // A leading dot hides nothing: "*" delivers .dot.bin too, unlike in a shell.
  EXPECT_EQ(Find(Path("*")), (Names{".dot.bin", "a.bin", "b.bin", "c.txt"}));
  EXPECT_EQ(Find(Path("c.txt")), (Names{"c.txt"}));
  EXPECT_EQ(Find(dir_.string() + "\\a.bin"), (Names{"a.bin"}));
}

TEST_F(PlatformTest, ListDirectoryTellsFilesFromDirectories) {
  WriteFile("a.bin", "abc");
  WriteFile("b", "");
  fs::create_directory(dir_ / "sub");
  std::vector<platform::DirectoryEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(dir_.string(), &entries));
  // Entries arrive in whatever order the directory yields them; sorting by name makes the indexes
  // below meaningful.
  std::sort(entries.begin(), entries.end(),
            [](const auto& x, const auto& y) { return x.name < y.name; });
  // Exactly three also shows that "." and ".." are left out. It is an ASSERT because the lines
  // below index the list.
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ("a.bin", entries[0].name);
  EXPECT_EQ(platform::EntryType::kFile, entries[0].type);
  EXPECT_EQ(3u, entries[0].size);
  EXPECT_EQ("b", entries[1].name);
  EXPECT_EQ(platform::EntryType::kFile, entries[1].type);
  EXPECT_EQ(0u, entries[1].size);
  EXPECT_EQ("sub", entries[2].name);
  EXPECT_EQ(platform::EntryType::kDirectory, entries[2].type);
  // ListDirectory appends, so without this the three earlier entries would still be there and the
  // check for an empty directory would fail.
  entries.clear();
  ASSERT_TRUE(platform::ListDirectory(Path("sub/"), &entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(platform::ListDirectory(Path("missing"), &entries));
  // The POSIX backend takes the text from errno, so this has to come right after the failing call,
  // before another call can change it.
  EXPECT_FALSE(platform::LastErrorText().empty());
}

TEST_F(PlatformTest, RenameOverReplacesTheFile) {
  WriteFile("new", "the new bytes");
  // Longer than the new content, so a copy over the old bytes without truncation would leave a
  // tail that the comparison catches.
  WriteFile("old", "the old bytes, longer");
  ASSERT_TRUE(platform::RenameOver(Path("new"), Path("old")));
  EXPECT_EQ("the new bytes", ReadFile("old"));
  EXPECT_FALSE(fs::exists(dir_ / "new"));
  // The source went away with the first rename. This one must fail and leave the target as it was.
  EXPECT_FALSE(platform::RenameOver(Path("new"), Path("old")));
  EXPECT_EQ("the new bytes", ReadFile("old"));
}

TEST_F(PlatformTest, FindFilesWithoutMatches) {
  WriteFile("a.bin", "a");
  fs::create_directory(dir_ / "only_dirs");
  fs::create_directory(dir_ / "only_dirs" / "x.bin");

  // Three ways to find nothing: no name matches, only a directory matches, and the directory is
  // missing. Only the last counts as a failed search.
  bool searched = false;
  EXPECT_EQ(Find(Path("*.none"), &searched), Names{});
  EXPECT_TRUE(searched);
  EXPECT_EQ(Find(Path("only_dirs/*"), &searched), Names{});
  EXPECT_TRUE(searched);
  EXPECT_EQ(Find(Path("missing/*.bin"), &searched), Names{});
  EXPECT_FALSE(searched);
}

TEST_F(PlatformTest, FindFilesAppendsToTheList) {
  WriteFile("a.bin", "a");
  std::vector<std::string> names = {"earlier"};
  ASSERT_TRUE(platform::FindFiles(Path("*.bin"), &names));
  // The earlier entry keeps its place at the front: the backend may sort what it found, but not
  // the caller's list, where "a.bin" would then come first.
  EXPECT_EQ(names, (Names{"earlier", "a.bin"}));
}

TEST_F(PlatformTest, OpenForReadingOpensOnlyExistingFiles) {
  WriteFile("data.bin", "0123456789");
  fs::create_directory(dir_ / "sub");

  platform::File file;
  // On POSIX, open() accepts a directory for reading; it is the check of the opened descriptor
  // that refuses it and closes it again.
  EXPECT_FALSE(file.OpenForReading(Path("sub")));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.OpenForReading(Path("missing.bin")));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(fs::exists(dir_ / "missing.bin"));

  // The directory "sub" must exist here: POSIX resolves "sub/.." by walking through it, not by
  // shortening the text.
  ASSERT_TRUE(file.OpenForReading(Path("sub\\..\\data.bin")));
  EXPECT_TRUE(file.IsOpen());
  uint64_t size = 0;
  ASSERT_TRUE(file.Size(&size));
  EXPECT_EQ(size, 10u);
  char head[4];
  size_t done = 0;
  ASSERT_TRUE(file.Read(head, sizeof(head), &done));
  EXPECT_EQ(std::string(head, done), "0123");
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  // Closing a file that is not open succeeds, so callers may close twice.
  EXPECT_TRUE(file.Close());
}

TEST_F(PlatformTest, ReadStopsAtTheEndOfTheFile) {
  WriteFile("data.bin", "0123456789");
  platform::File file;
  ASSERT_TRUE(file.OpenForReading(Path("data.bin")));
  ASSERT_TRUE(file.Seek(7));
  char buffer[16];
  size_t done = 0;
  // Asks for 16 bytes where 3 remain after offset 7. A short read is a success, and |done| tells
  // how much arrived.
  ASSERT_TRUE(file.Read(buffer, sizeof(buffer), &done));
  EXPECT_EQ(std::string(buffer, done), "789");
  // At the end of the file, Read still succeeds, with 0 bytes. Callers must look at |done| to
  // notice the end, not at the result.
  ASSERT_TRUE(file.Read(buffer, sizeof(buffer), &done));
  EXPECT_EQ(done, 0u);
}

// Unlike Read, ReadAt has no count to report, so anything short of the full size is a failure.
// With 10 bytes in the file, 5 at offset 5 end exactly at the end and succeed; 5 at offset 6 would
// need one more and fail.
TEST_F(PlatformTest, ReadAtWantsEveryByte) {
  WriteFile("data.bin", "0123456789");
  platform::File file;
  ASSERT_TRUE(file.OpenForReading(Path("data.bin")));

  struct Case {
    uint64_t offset;
    size_t size;
    bool ok;
  };
  const Case cases[] = {
      {0, 10, true}, {5, 5, true}, {9, 1, true}, {6, 5, false}, {10, 1, false}, {1000, 1, false},
  };
  for (const Case& c : cases) {
    std::string buffer(c.size, '\0');
    EXPECT_EQ(file.ReadAt(c.offset, buffer.data(), c.size), c.ok)
        << "offset " << c.offset << " size " << c.size;
    // The buffer is compared only after success, as a failed ReadAt may have stored part of the
    // bytes.
    if (c.ok) {
      EXPECT_EQ(buffer, std::string("0123456789").substr(static_cast<size_t>(c.offset), c.size));
    }
  }
}

// Create opens for reading and writing; CreateForStream for writing only.
TEST_F(PlatformTest, CreateReplacesAnExistingFile) {
  for (bool write_only : {false, true}) {
    SCOPED_TRACE(write_only ? "CreateForStream" : "Create");
    // Written anew on each pass and longer than "new", so that a missing truncation would show in
    // the size and in the final content.
    WriteFile("out.bin", "a much longer earlier content");
    platform::File file;
    ASSERT_TRUE(write_only ? file.CreateForStream(Path("out.bin")) : file.Create(Path("out.bin")));
    // Starts at 1 so that the 0 expected below can only come from the call.
    uint64_t size = 1;
    ASSERT_TRUE(file.Size(&size));
    EXPECT_EQ(size, 0u);
    ASSERT_TRUE(file.Write("new", 3));
    char back[3] = {};
    // The read succeeds only on the handle from Create. On the write-only one it fails and leaves
    // |back| zeroed, which the next line checks.
    EXPECT_EQ(file.ReadAt(0, back, sizeof(back)), !write_only);
    EXPECT_EQ(std::string(back, 3), write_only ? std::string(3, '\0') : "new");
    // The write left the position at 3; without going back, Read would meet the end of the file.
    // Seeking works on a write-only handle too.
    ASSERT_TRUE(file.Seek(0));
    size_t done = 0;
    EXPECT_EQ(file.Read(back, sizeof(back), &done), !write_only);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadFile("out.bin"), "new");
  }
}

TEST_F(PlatformTest, CreateMakesNoDirectoryAndNoFileOverADirectory) {
  fs::create_directory(dir_ / "sub");
  platform::File file;
  // Create makes the file but not the directories leading to it.
  EXPECT_FALSE(file.Create(Path("missing/out.bin")));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_FALSE(file.Create(Path("sub")));
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(PlatformTest, WriteStoresLargeBlocksWhole) {
  // Larger than any single chunk a backend hands to the system.
  std::string content(40u << 20, '\0');
  // Each 4096-byte page starts with the low byte of its number: page 1 with 1, page 255 with 255,
  // page 256 with 0 again. Pages lost or swapped nearby therefore show up in the comparison.
  for (size_t i = 0; i < content.size(); i += 4096) content[i] = static_cast<char>(i >> 12);
  {
    platform::File file;
    ASSERT_TRUE(file.Create(Path("big.bin")));
    ASSERT_TRUE(file.Write(content.data(), content.size()));
    ASSERT_TRUE(file.Close());
  }
  platform::File file;
  ASSERT_TRUE(file.OpenForReading(Path("big.bin")));
  // Filled with ones, while the content is mostly zeros, so bytes that ReadAt never stored cannot
  // pass for the right ones.
  std::string back(content.size(), '\1');
  ASSERT_TRUE(file.ReadAt(0, back.data(), back.size()));
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 40 MiB.
  EXPECT_TRUE(back == content);
}

TEST_F(PlatformTest, IsFileAt) {
  WriteFile("file", "x");
  WriteFile("empty", "");
  fs::create_directory(dir_ / "directory");
  EXPECT_TRUE(platform::IsFileAt(Path("file")));
  EXPECT_TRUE(platform::IsFileAt(Path("empty")));
  EXPECT_TRUE(platform::IsFileAt(dir_.string() + "\\file"));
  EXPECT_FALSE(platform::IsFileAt(Path("directory")));
  EXPECT_FALSE(platform::IsFileAt(Path("missing")));
  EXPECT_FALSE(platform::IsFileAt(Path("missing/file")));
}

TEST_F(PlatformTest, MakeDirectory) {
  WriteFile("file", "x");
  fs::create_directory(dir_ / "existing");

  EXPECT_TRUE(platform::MakeDirectory(Path("new")));
  EXPECT_TRUE(fs::is_directory(dir_ / "new"));
  // An existing directory counts as success, while a file at the name, tried below, does not. On
  // POSIX mkdir reports EEXIST for both, and a look at the type decides.
  EXPECT_TRUE(platform::MakeDirectory(Path("existing")));
  EXPECT_TRUE(platform::MakeDirectory(dir_.string() + "\\back"));
  EXPECT_TRUE(fs::is_directory(dir_ / "back"));
  EXPECT_FALSE(platform::MakeDirectory(Path("file")));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "file"));
  // Only the last segment is made; a missing parent is a failure and stays missing.
  EXPECT_FALSE(platform::MakeDirectory(Path("missing/child")));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(PlatformTest, FullPathNameResolvesDotSegments) {
  struct Case {
    const char* input;
    const char* expected;  // Relative to the test directory.
  };
  const Case cases[] = {
      {"x.bin", "x.bin"},
      {"./x.bin", "x.bin"},
      {"sub/../x.bin", "x.bin"},
      {"sub\\..\\x.bin", "x.bin"},
      {"sub/./deeper/../../x.bin", "x.bin"},
      {"sub/x.bin", "sub/x.bin"},
  };
  // None of these files or directories exist, so the dot segments must be resolved in the text
  // alone. In "sub/./deeper/../../x.bin" the two ".." take away "deeper" and then "sub", leaving
  // "x.bin".
  for (const Case& c : cases) {
    std::string expected = (dir_ / c.expected).make_preferred().string();
    EXPECT_EQ(platform::FullPathName(Path(c.input)), expected) << c.input;
  }
}

TEST_F(PlatformTest, FullPathNameOfARelativePathStartsAtTheCurrentDirectory) {
  std::string current = platform::CurrentDirectory();
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(fs::path(current), fs::current_path());
  // "a" need not exist in the current directory: it is cancelled by the ".." after it.
  EXPECT_EQ(platform::FullPathName("a/../b.bin"), (fs::path(current) / "b.bin").string());
}

TEST_F(PlatformTest, OwnExecutableCarriesItsVersionRecord) {
  std::string own = platform::ExecutablePath();
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(fs::is_regular_file(own)) << own;
  // Ties the test to the name of the binary it is built into; stem() drops an extension such as
  // ".exe". Renaming the test binary means changing this line.
  EXPECT_EQ(fs::path(own).stem().string(), "unit_tests");

  // The test binary carries the extractor's record.
  std::string internal_name = "unset";
  std::string file_version = "unset";
  // On POSIX the path is resolved and compared with that of the running executable, and the
  // compiled-in record is handed out on a match. The strings expected below must change along with
  // that record.
  ASSERT_TRUE(platform::ReadVersionRecord(own, &internal_name, &file_version));
  EXPECT_EQ(internal_name, "Packrift");
  EXPECT_EQ(file_version, "1.0.5111.0 (marrowick-packrift_main.131229-2225)");
}

TEST_F(PlatformTest, DataFileHasNoVersionRecord) {
  WriteFile("data.bin", std::string(4096, 'M'));
  std::string internal_name;
  std::string file_version;
  // On POSIX the content plays no part: a path that does not resolve to the running executable has
  // no record, and a missing file does not resolve at all.
  EXPECT_FALSE(platform::ReadVersionRecord(Path("data.bin"), &internal_name, &file_version));
  EXPECT_FALSE(platform::ReadVersionRecord(Path("missing.exe"), &internal_name, &file_version));
}

// Links are staged with std::filesystem; where the system (or wine) cannot
// make one, the test says so and is skipped.
#define STAGE_LINK(call)                                                         \
  do {                                                                           \
    std::error_code staged;                                                      \
    call;                                                                        \
    if (staged) GTEST_SKIP() << "cannot make a link here: " << staged.message(); \
  } while (0)

TEST_F(PlatformTest, CreateBeneathMakesOnlyNewFiles) {
  WriteFile("old.bin", "old content");
  fs::create_directory(dir_ / "sub");
  platform::Directory folder;
  ASSERT_TRUE(folder.Open(dir_.string()));
  platform::File file;
  ASSERT_EQ(platform::Reach::kDone,
            file.CreateBeneath(folder, "sub\\new.bin", platform::OutputAccess::kReadWrite));
  ASSERT_TRUE(file.Write("n", 1));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFile("sub/new.bin"), "n");
  struct Case {
    const char* name;
    platform::Reach reach;
  } cases[] = {{"old.bin", platform::Reach::kTaken},
               {"sub", platform::Reach::kTaken},
               {"missing/x", platform::Reach::kMissing}};
  // A file and a directory both take the name, while a missing parent is reported rather than
  // made. The failed calls must also leave |file| closed and the old content untouched.
  for (const Case& c : cases) {
    EXPECT_EQ(c.reach, file.CreateBeneath(folder, c.name, platform::OutputAccess::kWriteOnly))
        << c.name;
    EXPECT_FALSE(file.IsOpen()) << c.name;
  }
  EXPECT_EQ(ReadFile("old.bin"), "old content");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  // Unlike CreateBeneath, MakeBeneath makes the missing parents as well: first "missing", then
  // "deeper" in it.
  EXPECT_EQ(platform::Reach::kDone, folder.MakeBeneath("missing/deeper"));
  EXPECT_TRUE(fs::is_directory(dir_ / "missing/deeper"));
  // A regular file stands where a directory is needed. That is kBlocked, not kMissing, because
  // making directories cannot help.
  EXPECT_EQ(platform::Reach::kBlocked, folder.MakeBeneath("old.bin/x"));
}

TEST_F(PlatformTest, StatusAndRemoveBeneathTakeTheNameItself) {
  WriteFile("target.bin", "target");
  fs::create_directory(dir_ / "dir");
  platform::Directory folder;
  ASSERT_TRUE(folder.Open(dir_.string()));
  platform::FileStatus status;
  ASSERT_EQ(platform::Reach::kDone, folder.StatusBeneath("target.bin", &status));
  EXPECT_TRUE(status.regular);
  EXPECT_FALSE(status.directory);
  EXPECT_EQ(status.size, 6u);
  ASSERT_EQ(platform::Reach::kDone, folder.StatusBeneath("dir", &status));
  EXPECT_TRUE(status.directory);
  EXPECT_EQ(platform::Reach::kMissing, folder.StatusBeneath("gone.bin", &status));
  // Only success is ruled out; which refusal comes back for a directory is left to the backend.
  EXPECT_NE(platform::Reach::kDone, folder.RemoveBeneath("dir"));
  EXPECT_TRUE(fs::is_directory(dir_ / "dir"));
  // Links are staged as late as possible, since STAGE_LINK leaves the test when it cannot make
  // one, and the checks above should have run by then. |staged| is the error code declared inside
  // the macro.
  STAGE_LINK(fs::create_symlink(dir_ / "target.bin", dir_ / "link.bin", staged));
  ASSERT_EQ(platform::Reach::kDone, folder.StatusBeneath("link.bin", &status));
  // The status is that of the link. Had it been followed, target.bin would have made it regular.
  EXPECT_FALSE(status.regular);
  EXPECT_EQ(platform::Reach::kDone, folder.RemoveBeneath("link.bin"));
  // fs::exists on a plain path follows links; symlink_status asks about the name itself.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "link.bin")));
  EXPECT_EQ(ReadFile("target.bin"), "target");
  EXPECT_EQ(platform::Reach::kDone, folder.RemoveBeneath("target.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "target.bin"));
}

TEST_F(PlatformTest, CreateBeneathNeverFollowsALinkAtTheName) {
  WriteFile("target.bin", "target");
  STAGE_LINK(fs::create_symlink(dir_ / "target.bin", dir_ / "link.bin", staged));
  STAGE_LINK(fs::create_symlink(dir_ / "gone.bin", dir_ / "dangling.bin", staged));
  platform::Directory folder;
  ASSERT_TRUE(folder.Open(dir_.string()));
  platform::File file;
  for (const char* name : {"link.bin", "dangling.bin"}) {
    EXPECT_EQ(platform::Reach::kTaken,
              file.CreateBeneath(folder, name, platform::OutputAccess::kReadWrite))
        << name;
  }
  // Following the dangling link would have created its target, so the absence of gone.bin shows
  // that the link was not followed.
  EXPECT_FALSE(fs::exists(dir_ / "gone.bin"));
  EXPECT_EQ(ReadFile("target.bin"), "target");
  EXPECT_TRUE(platform::IsLink(Path("link.bin")));
  EXPECT_TRUE(platform::IsLink(Path("dangling.bin")));
}

TEST_F(PlatformTest, OpenEntryForReadingTakesTheNameAsItStands) {
  fs::create_directory(dir_ / "in");
  WriteFile("up.bin", "outside");
  platform::Directory folder;
  ASSERT_TRUE(folder.Open(Path("in")));
  platform::File file;
  // On POSIX a backslash is an ordinary character in an entry's name, and this call does not
  // convert it. Converting it would turn the name into "../up.bin" and open the file staged
  // outside the folder.
  EXPECT_FALSE(file.OpenEntryForReading(folder, "..\\up.bin"));
  WriteFile("in/here.bin", "inside");
  ASSERT_TRUE(file.OpenEntryForReading(folder, "here.bin"));
  char back[6] = {};
  ASSERT_TRUE(file.ReadAt(0, back, sizeof(back)));
  EXPECT_EQ(std::string(back, sizeof(back)), "inside");
}

TEST_F(PlatformTest, CreateNewTakesOnlyAFreeName) {
  WriteFile("taken.bin", "kept");
  platform::File file;
  EXPECT_FALSE(file.CreateNew(Path("taken.bin"), platform::OutputAccess::kReadWrite));
  EXPECT_EQ(ReadFile("taken.bin"), "kept");
  ASSERT_TRUE(file.CreateNew(Path("free.bin"), platform::OutputAccess::kWriteOnly));
  ASSERT_TRUE(file.Close());
  EXPECT_TRUE(fs::is_regular_file(dir_ / "free.bin"));
  STAGE_LINK(fs::create_symlink(dir_ / "gone.bin", dir_ / "dangling.bin", staged));
  // The link leads nowhere, yet the name itself is taken, so creation must fail and must not make
  // gone.bin through it.
  EXPECT_FALSE(file.CreateNew(Path("dangling.bin"), platform::OutputAccess::kReadWrite));
  EXPECT_FALSE(fs::exists(dir_ / "gone.bin"));
}

TEST_F(PlatformTest, RemoveNameTakesALinkAwayAndLeavesItsTarget) {
  WriteFile("target.bin", "target");
  fs::create_directory(dir_ / "dir");
  WriteFile("dir/inside.bin", "inside");
  EXPECT_FALSE(platform::RemoveName(Path("dir")));
  EXPECT_FALSE(platform::RemoveName(Path("missing.bin")));
  STAGE_LINK(fs::create_symlink(dir_ / "target.bin", dir_ / "link.bin", staged));
  STAGE_LINK(fs::create_directory_symlink(dir_ / "dir", dir_ / "dirlink", staged));
  EXPECT_TRUE(platform::RemoveName(Path("link.bin")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "link.bin")));
  // Whether a directory link goes is the platform's; what it leads to stays.
  platform::RemoveName(Path("dirlink"));
  EXPECT_EQ(ReadFile("target.bin"), "target");
  EXPECT_EQ(ReadFile("dir/inside.bin"), "inside");
}

TEST_F(PlatformTest, IdentityIsTheFileWhateverPathLeadsThere) {
  WriteFile("a.bin", "a");
  WriteFile("b.bin", "b");
  fs::create_directory(dir_ / "sub");
  platform::FileIdentity a, a_again, b, a_open;
  ASSERT_TRUE(platform::PathIdentity(Path("a.bin"), &a));
  ASSERT_TRUE(platform::PathIdentity(Path("sub/../a.bin"), &a_again));
  ASSERT_TRUE(platform::PathIdentity(Path("b.bin"), &b));
  EXPECT_TRUE(a == a_again);
  EXPECT_FALSE(a == b);
  // A path that leads nowhere has no identity and must be reported as a failure. |b| can be passed
  // again because its value is no longer needed.
  EXPECT_FALSE(platform::PathIdentity(Path("missing.bin"), &b));

  platform::File file;
  ASSERT_TRUE(file.OpenForReading(Path("a.bin")));
  platform::FileStatus status;
  ASSERT_TRUE(file.Status(&status));
  // The identity taken from an open handle must equal the one taken from the path, or the two
  // could not be compared to recognize the same file.
  EXPECT_TRUE(status.identity == a);
  file.Close();

  STAGE_LINK(fs::create_hard_link(dir_ / "a.bin", dir_ / "hard.bin", staged));
  ASSERT_TRUE(platform::PathIdentity(Path("hard.bin"), &a_open));
  // A hard link is a second name for the same file, so the identities agree; the link count below
  // is 2, for a.bin and hard.bin.
  EXPECT_TRUE(a_open == a);
  ASSERT_TRUE(file.OpenForReading(Path("hard.bin")));
  ASSERT_TRUE(file.Status(&status));
  EXPECT_EQ(status.links, 2u);
}

TEST_F(PlatformTest, RealPathResolvesLinks) {
  fs::create_directories(dir_ / "real" / "deeper");
  std::string real = platform::RealPath(Path("real"));
  ASSERT_FALSE(real.empty());
  // Compared by file and not by text, because the temporary directory may itself lie behind a link
  // and then resolve to another path. The checks below compare with |real|, which is already
  // resolved.
  EXPECT_TRUE(fs::equivalent(real, dir_ / "real"));
  EXPECT_EQ(platform::RealPath(Path("real/deeper/..")), real);
  EXPECT_EQ(platform::RealPath(Path("missing")), "");
  STAGE_LINK(fs::create_directory_symlink(dir_ / "real", dir_ / "link", staged));
  EXPECT_EQ(platform::RealPath(Path("link")), real);
  EXPECT_EQ(platform::RealPath(Path("link/deeper")), platform::RealPath(Path("real/deeper")));
  // IsLink looks at the name itself, where RealPath follows it, so the same path is a link here
  // and resolved to |real| above.
  EXPECT_TRUE(platform::IsLink(Path("link")));
  EXPECT_FALSE(platform::IsLink(Path("real")));
}

}  // namespace
