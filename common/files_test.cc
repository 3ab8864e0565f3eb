#include "common/files.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_util.h"

namespace {

// Creates |path| with |text| through a directory cache of its own run.
bool CreateWith(const std::string& path, std::string_view text, DirectoryCache* directories) {
  platform::File file;
  if (!CreateForWriting(&file, path, directories)) return false;
  bool written = file.Write(text.data(), text.size());
  return file.Close() && written;
}

}  // namespace

TEST(Files, CreateForWritingMakesMissingDirectories) {
  test::ScopedTempDir dir;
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
  ASSERT_TRUE(CreateWith("f.bin", "new", &directories));
  EXPECT_EQ("new", test::ReadFile("f.bin"));
}

TEST(Files, FileInTheWayOfADirectoryFails) {
  test::ScopedTempDir dir;
  test::WriteFile("a/b", "a file named b");
  platform::File file;
  DirectoryCache directories;
  EXPECT_FALSE(CreateForWriting(&file, "a/b/c/file.bin", &directories));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ("a file named b", test::ReadFile("a/b"));
}

TEST(Files, DirectoryMadeAfterAFailureIsStillUsed) {
  test::ScopedTempDir dir;
  test::WriteFile("x", "in the way");
  DirectoryCache directories;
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
  EXPECT_FALSE(OpenForReading(&file, "d"));
  test::WriteFile("f.bin", "abc");
  ASSERT_TRUE(OpenForReading(&file, "f.bin"));
  char bytes[8];
  size_t done = 0;
  ASSERT_TRUE(file.Read(bytes, sizeof(bytes), &done));
  EXPECT_EQ(3u, done);
}

TEST(Files, ReadWholeFileReadsFromThePositionToTheEnd) {
  test::ScopedTempDir dir;
  // Larger than one read step, so that reading on past the reported size
  // and growing the buffer are both exercised.
  std::string big(200 * 1024 + 7, 'b');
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
    EXPECT_EQ(c.bytes.substr(c.position),
              std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        << c.bytes.size() << " at " << c.position;
  }
}
