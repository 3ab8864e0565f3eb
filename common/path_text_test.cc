/*
 * Checks the text-only path rules: no case here opens or creates a file, so the paths need not
 * exist. Rules with many inputs run through a table whose failure message carries the input. Where
 * a colon matters, the expected value comes from platform::kColonIsDriveSeparator, so the same
 * tests hold for both backends.
 */
#include "common/path_text.h"

#include <gtest/gtest.h>

#include "common/platform.h"

// In "/a/../../b" the first ".." removes "a" and the second finds only the root, which stays,
// giving "/b". "a/b/.." ends as "a" but "a/b/../" as "a/", because a separator that ends the input
// is kept.
TEST(PathText, ResolveDotSegments) {
  struct Case {
    const char* path;
    const char* resolved;
  } cases[] = {
      {"a/b/c", "a/b/c"},      {"a/./b", "a/b"}, {"a/x/../b", "a/b"}, {"/a/../../b", "/b"},
      {"a\\x\\..\\b", "a\\b"}, {"./a", "a"},     {"a/b/", "a/b/"},    {"a/..", ""},
      // A final "." or ".." takes its separator along; runs of separators
      // count as one.
      {"d/.", "d"},            {"e/f/./.", "e/f"}, {"g//.", "g"},      {"g//h", "g/h"},
      {"a/b/..", "a"},         {"a/b/../", "a/"},  {"d/./", "d/"},     {"a//", "a/"},
      {"./.", ""},             {"/.", "/"},        {"\\.", "\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.resolved, ResolveDotSegments(c.path)) << c.path;
}

TEST(PathText, DirectoryPartCountsBothSlashes) {
  EXPECT_EQ("data/", DirectoryPart("data/x.vt7a"));
  EXPECT_EQ("data\\sub\\", DirectoryPart("data\\sub\\x.vt7a"));
  EXPECT_EQ("a\\b/", DirectoryPart("a\\b/*"));
  EXPECT_EQ("", DirectoryPart("x.vt7a"));
  EXPECT_EQ(platform::kColonIsDriveSeparator ? "C:" : "", DirectoryPart("C:x.vt7a"));
}

TEST(PathText, AbsoluteAndParentSegments) {
  EXPECT_TRUE(IsAbsolutePath("/etc/x"));
  EXPECT_TRUE(IsAbsolutePath("\\x"));
  EXPECT_FALSE(IsAbsolutePath("a/b"));
  EXPECT_EQ(platform::kColonIsDriveSeparator, IsAbsolutePath("C:x"));
  EXPECT_TRUE(HasParentSegment(".."));
  EXPECT_TRUE(HasParentSegment("a/../b"));
  EXPECT_TRUE(HasParentSegment("a\\..\\b"));
  EXPECT_TRUE(HasParentSegment("a/.."));
  // A segment counts only when it is exactly ".."; dots that begin or end a longer name do not.
  EXPECT_FALSE(HasParentSegment("a/..b/c"));
  EXPECT_FALSE(HasParentSegment("a/b.."));
  EXPECT_FALSE(HasParentSegment("a/./b"));
}

// What follows the first dot or colon is ignored, and so are spaces before it: "nul .txt" comes
// down to "nul" and matches. "com10" has a digit too many, and " nul" fails because a leading
// space is part of the name.
TEST(PathText, DeviceNames) {
  struct Case {
    const char* segment;
    bool device;
  } cases[] = {
      {"CON", true},       {"con", true},        {"Nul.txt", true},   {"aux.tex", true},
      {"prn.", true},      {"nul...", true},     {"nul ", true},      {"nul .txt", true},
      {"com1.dat", true},  {"COM9", true},       {"lpt1", true},      {"LPT9.x.y", true},
      {"conin$", true},    {"CONOUT$.log", true}, {"com1:", true},    {"nul:stream", true},
      {"com0", false},     {"com10", false},     {"lpt", false},      {"console", false},
      {"nul_x.dat", false}, {"xnul", false},     {" nul", false},     {"conin", false},
      {"auxiliary.txt", false}, {"", false},     {"con$", false},     {"co", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.device, IsDeviceName(c.segment)) << c.segment;
}

TEST(PathText, DeviceNameInAnySegment) {
  EXPECT_TRUE(HasDeviceNameSegment("sub/nul.txt"));
  EXPECT_TRUE(HasDeviceNameSegment("a\\CON\\b.xml"));
  EXPECT_TRUE(HasDeviceNameSegment("com1"));
  EXPECT_FALSE(HasDeviceNameSegment("sub/null.txt"));
  EXPECT_FALSE(HasDeviceNameSegment("graphics/1280x720/icons/map.tex"));
}

TEST(PathText, JoinPath) {
  EXPECT_EQ("x.tga", JoinPath("", "x.tga"));
  EXPECT_EQ("out/x.tga", JoinPath("out", "x.tga"));
  EXPECT_EQ("out/x.tga", JoinPath("out/", "x.tga"));
  EXPECT_EQ("out\\x.tga", JoinPath("out\\", "x.tga"));
  EXPECT_EQ("/abs/dir/a/b.xml", JoinPath("/abs/dir", "a/b.xml"));
  // With drive names, a "/" after "C:" would turn a path relative to the drive's current directory
  // into one from its root.
  EXPECT_EQ(platform::kColonIsDriveSeparator ? "C:x.tga" : "C:/x.tga", JoinPath("C:", "x.tga"));
}
