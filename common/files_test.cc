#include "common/files.h"

#include <gtest/gtest.h>

#include "tests/test_util.h"

TEST(Files, CreateForWritingMakesMissingDirectories) {
  test::ScopedTempDir dir;
  test::WriteFile("a/keep.txt", "");
  platform::File file;
  ASSERT_TRUE(CreateForWriting(&file, "a/b/c/file.bin"));
  ASSERT_TRUE(file.Write("xyz", 3));
  file.Close();
  EXPECT_EQ("xyz", test::ReadFile("a/b/c/file.bin"));
  // Backslashes separate directories in both builds.
  ASSERT_TRUE(CreateForWriting(&file, "a\\d\\e.bin"));
  file.Close();
  EXPECT_TRUE(test::FileExists("a/d/e.bin"));
}

TEST(Files, CreateForWritingReplacesAnExistingFile) {
  test::ScopedTempDir dir;
  test::WriteFile("f.bin", "a longer old content");
  platform::File file;
  ASSERT_TRUE(CreateForWriting(&file, "f.bin"));
  ASSERT_TRUE(file.Write("new", 3));
  file.Close();
  EXPECT_EQ("new", test::ReadFile("f.bin"));
}

TEST(Files, FileInTheWayOfADirectoryFails) {
  test::ScopedTempDir dir;
  test::WriteFile("a/b", "a file named b");
  platform::File file;
  EXPECT_FALSE(CreateForWriting(&file, "a/b/c/file.bin"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ("a file named b", test::ReadFile("a/b"));
}

TEST(Files, DirectoryMadeAfterAFailureIsStillUsed) {
  test::ScopedTempDir dir;
  test::WriteFile("x", "in the way");
  platform::File file;
  EXPECT_FALSE(CreateForWriting(&file, "x/y/f.bin"));
  std::filesystem::remove("x");
  // The failed attempt must not be remembered as a made directory.
  ASSERT_TRUE(CreateForWriting(&file, "x/y/f.bin"));
  file.Close();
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
