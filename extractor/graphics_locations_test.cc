#include "extractor/graphics_locations.h"

#include <gtest/gtest.h>

#include <string>

#include "common/platform.h"
#include "tests/test_util.h"

namespace packrift {
namespace {

std::string LocationDocument(const std::string& location) {
  return "<location><graphics-location>" + location + "</graphics-location></location>";
}

TEST(GraphicsLocations, ReadOnceUntilTheRunWritesTheFile) {
  test::ScopedTempDir dir;
  test::WriteFile("loc/pier/pier.xml", LocationDocument("pier_day"));
  GraphicsLocations locations("");
  EXPECT_EQ(locations.Find("loc/pier/a.joey"), "pier_day");
  // Changed behind the run's back: the kept answer stands.
  test::WriteFile("loc/pier/pier.xml", LocationDocument("pier_night"));
  EXPECT_EQ(locations.Find("loc/pier/b.xml"), "pier_day");
  // Written by the run, under any spelling of the same file: read again.
  const char* const kSpellings[] = {"loc/pier/pier.xml", "loc/./pier/pier.xml",
                                    "loc//pier\\pier.xml"};
  for (const char* spelling : kSpellings) {
    test::WriteFile("loc/pier/pier.xml", LocationDocument(spelling));
    locations.Forget(spelling);
    EXPECT_EQ(locations.Find("loc/pier/c.xml"), spelling);
  }
  // Another file's write forgets nothing.
  test::WriteFile("loc/pier/pier.xml", LocationDocument("unread"));
  locations.Forget("loc/pier/other.xml");
  EXPECT_EQ(locations.Find("loc/pier/d.xml"), "loc//pier\\pier.xml");
  // A letter case that names the same file only where names ignore case.
  locations.Forget("LOC/Pier/pier.xml");
  EXPECT_EQ(locations.Find("loc/pier/e.xml"),
            platform::kFileNamesIgnoreCase ? "unread" : "loc//pier\\pier.xml");
}

TEST(GraphicsLocations, MissingFilesAreKeptTooButNeverTheUnkeptFile) {
  test::ScopedTempDir dir;
  GraphicsLocations locations("loc/./out/out.xml");
  EXPECT_EQ(locations.Find("loc/pier/a.joey"), "");
  EXPECT_EQ(locations.Find("loc/out/a.joey"), "");
  test::WriteFile("loc/pier/pier.xml", LocationDocument("pier_day"));
  test::WriteFile("loc/out/out.xml", LocationDocument("out_day"));
  EXPECT_EQ(locations.Find("loc/pier/b.joey"), "");  // Not written by the run.
  EXPECT_EQ(locations.Find("loc/out/b.joey"), "out_day");
  EXPECT_EQ(locations.Find("top.joey"), "");  // No location file at all.
}

// The hook runs before every read of a location file, of the unkept one
// each time, and never for an answer that is kept.
TEST(GraphicsLocations, HookBeforeEachRead) {
  test::ScopedTempDir dir;
  test::WriteFile("loc/pier/pier.xml", LocationDocument("pier_day"));
  GraphicsLocations locations("loc/out/out.xml");
  int reads = 0;
  locations.SetBeforeRead([&reads] { ++reads; });
  const struct {
    const char* name;
    int reads;
  } kSteps[] = {
      {"loc/pier/a.joey", 1}, {"loc/pier/b.xml", 1}, {"loc/out/a.joey", 2}, {"loc/out/b.joey", 3},
      {"top.joey", 3},        {"loc/gone/a.xml", 4}, {"loc/gone/b.xml", 4},
  };
  for (const auto& step : kSteps) {
    locations.Find(step.name);
    EXPECT_EQ(reads, step.reads) << step.name;
  }
  locations.Forget("loc/pier/pier.xml");
  EXPECT_EQ(locations.Find("loc/pier/c.xml"), "pier_day");
  EXPECT_EQ(reads, 5);
}

}  // namespace
}  // namespace packrift
