/*
 * Runs WalkPattern over small files on disk, with a format told by one byte, and compares the
 * whole captured console text, so that a missing, extra or misplaced line fails the test.
 */
#include "common/pattern_walk.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "common/platform.h"
#include "tests/test_util.h"

namespace {

struct FakeHeader {
  char first = 0;
};

// A format whose files begin with "F".
bool ReadFakeHeader(platform::File* file, FakeHeader* header) {
  size_t done = 0;
  // Read also succeeds at the end of the file, with |done| at 0, so the count is what refuses an
  // empty file.
  return file->Read(&header->first, 1, &done) && done == 1 && header->first == 'F';
}

std::string Walk(const std::string& pattern) {
  test::CapturedConsole console;
  WalkPattern(pattern, "  not a fake file", [](platform::File* file, const std::string& name) {
    FakeHeader header;
    if (!ReadFakeHeader(file, &header)) return false;
    WriteLine("  handled " + name);
    return true;
  });
  return console.Text();
}

}  // namespace

TEST(PatternWalk, PrintsEachMatchThenItsLines) {
  test::ScopedTempDir dir;
  test::WriteFile("data/a.f", "F1");
  test::WriteFile("data/b.f", "X");
  test::WriteFile("data/c.txt", "F");
  // Its name matches "*.f", yet it must leave no line, as directories are excluded.
  std::filesystem::create_directory("data/d.f");
  EXPECT_EQ(
      "data/a.f\n  handled a.f\n"
      "data/b.f\n  not a fake file\n",
      Walk("data/*.f"));
  EXPECT_EQ("data\\a.f\n  handled a.f\n", Walk("data\\a.*"));
}

TEST(PatternWalk, NoMatchLineHoldsThePatternAsTyped) {
  test::ScopedTempDir dir;
  std::filesystem::create_directory("only_dir");
  EXPECT_EQ("No matches for \"*.none\"\n", Walk("*.none"));
  // Here the search finds only a directory; in the next case the directory to search does not
  // exist. Both end in the same line.
  EXPECT_EQ("No matches for \"only_*\"\n", Walk("only_*"));
  EXPECT_EQ("No matches for \"missing/*\"\n", Walk("missing/*"));
}

TEST(PatternWalk, SingleFileWithoutWildcards) {
  test::ScopedTempDir dir;
  test::WriteFile("one.f", "F");
  EXPECT_EQ("one.f\n  handled one.f\n", Walk("one.f"));
}
