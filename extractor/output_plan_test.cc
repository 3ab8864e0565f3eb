#include "extractor/output_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace packrift {
namespace {

TEST(OutputPlan, KeysAreThePathsTheSystemOpens) {
  struct Case {
    std::string name;
    bool ignore_case;
    std::string key;
  };
  const Case kCases[] = {
      {"a/b.txt", false, "a/b.txt"},
      {".//a\\.\\b.txt", false, "a/b.txt"},
      {"d/.", false, "d"},
      {std::string("n\0ul/x", 6), false, "n"},
      {"A/B.txt", false, "A/B.txt"},
      {"A/B.txt", true, "a/b.txt"},
      // Names that meet any other: no key.
      {"a/../b", false, ""},
      {"dir/", false, ""},
      {".", false, ""},
      {"", false, ""},
      {"PROGRA~1/x", true, ""},
      {"a/b.txt.", true, ""},
      {"a/b ", true, ""},
      {"a/f:s", true, ""},
      {"a/\xC3\x89t\xC3\xA9", true, ""},
      {"com1.txt", true, ""},
      {"Con", true, ""},
      {"console.txt", true, "console.txt"},
      {"PROGRA~1/x", false, "PROGRA~1/x"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.key, OutputKey(c.name, c.ignore_case)) << c.name << " " << c.ignore_case;
  }
}

// The lone flags of |names| as a string of 0 and 1.
std::string Lone(const std::vector<std::string_view>& names, bool ignore_case = false) {
  TOutputPlan plan = PlanOutputs(
      names, false, [](const std::string&) { return false; }, ignore_case);
  std::string flags;
  for (bool lone : plan.lone) flags += lone ? '1' : '0';
  return flags;
}

TEST(OutputPlan, EntriesThatMeetAreNotLone) {
  // The same file twice; a file where another needs a directory (either
  // order); names that differ only in case where names ignore it.
  EXPECT_EQ("01010", Lone({"x/a", "y", "x\\a", "z/w", "x/./a"}));
  EXPECT_EQ("0011", Lone({"d", "d/f", "e/f", "e/g"}));
  EXPECT_EQ("0011", Lone({"d/e/f", "d/e", "d/f", "dd"}));
  EXPECT_EQ("001", Lone({"A.txt", "a.TXT", "b.txt"}, true));
  EXPECT_EQ("111", Lone({"A.txt", "a.TXT", "b.txt"}, false));
  EXPECT_EQ("01", Lone({"..\\up", "fine"}));
}

TEST(OutputPlan, ANameThatMayMeetAnyLeavesTheWholeRunInOrder) {
  std::string dots = "a";
  for (int i = 0; i < 70; ++i) dots += "/.";
  std::string deep;
  for (int i = 0; i < 65; ++i) deep += "d/";
  deep += "f";
  // A short name, a name for a directory, a name of too many segments; a
  // name of many "." segments is a plain name, and meets its twin.
  EXPECT_EQ("000", Lone({"x.txt", "PROGRA~1/x.txt", "y.txt"}, true));
  EXPECT_EQ("000", Lone({"x.txt", "made/", "y.txt"}));
  EXPECT_EQ("00", Lone({"x.txt", deep}));
  EXPECT_EQ("001", Lone({dots + "/b", "a/b", "c"}));
  // Names refused before anything is made play no part.
  EXPECT_EQ("101", Lone({"x.txt", "../PROGRA~1/x.txt", "y.txt"}, true));
}

TEST(OutputPlan, DirectoriesOfEveryNameAreListedOnceAboveThoseBelow) {
  // The twins are not lone, but a link along their way could lead them to
  // a lone file: their directories are listed too.
  TOutputPlan plan = PlanOutputs(
      {"a/b/c.txt", "a/d.txt", "a\\b\\e.txt", "f.txt", "z/y/x.txt", "z/y/x.txt"}, false,
      [](const std::string&) { return false; }, false);
  EXPECT_EQ((std::vector<std::string>{"a", "z", "a/b", "z/y"}), plan.directories);
}

TEST(OutputPlan, HarvestsOnTheWorkersOnlyFromLocationFilesNoEntryWrites) {
  std::vector<std::string_view> names = {
      "w/loc/one.xml",    // Its location file w/loc/loc.xml is written below.
      "w/loc/loc.xml",    // The location file itself: written in order.
      "v/town/two.xml",   // Location file v/town/town.xml: not in the archive.
      "v/town/s.joey",    // The same.
      "u/out/three.xml",  // Its location file is the names output.
      "top.xml",          // No location file.
      "v/town/a.dds",     // Not harvested.
  };
  auto rereads = [](const std::string& name) { return name.starts_with("u/out/"); };
  TOutputPlan plan = PlanOutputs(names, true, rereads, false);
  EXPECT_EQ((std::vector<bool>{true, false, true, true, true, true, true}), plan.lone);
  EXPECT_EQ((std::vector<bool>{false, false, true, true, false, true, false}), plan.lone_harvest);
}

}  // namespace
}  // namespace packrift
