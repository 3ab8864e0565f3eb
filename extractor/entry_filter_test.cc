/*
 * Checks TEntryFilter with a table of patterns, names and expected results, then with one pair
 * that differs only in letter case.
 */
#include "extractor/entry_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform.h"

namespace packrift {

TEST(EntryFilter, Table) {
  struct Case {
    // Several patterns are alternatives: "globals/globals.joey" passes on the second. A name must
    // match from its first character to its last, so "*.tex" refuses "graphics/map.tex.bak".
    std::vector<std::string> patterns;
    const char* name;
    bool passes;
  } cases[] = {
      {{"*.tex"}, "graphics/1280x720/icons/map.tex", true},
      {{"*.tex"}, "graphics/map.tex.bak", false},
      {{"graphics/*"}, "graphics/a/b/c.xml", true},
      {{"graphics/*"}, "audio/graphics/c.xml", false},
      {{"graphics\\*.tex"}, "graphics/a/map.tex", true},
      {{"graphics/*.tex"}, "graphics\\a\\map.tex", true},
      {{"?.xml"}, "a.xml", true},
      {{"?.xml"}, "ab.xml", false},
      {{"*.xml", "*.joey"}, "globals/globals.joey", true},
      {{"*.xml", "*.joey"}, "audio/sfx/gulls.ogg", false},
      {{"harbour.vt7a_*.dat"}, "harbour.vt7a_0BADF00D.dat", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.passes, TEntryFilter(c.patterns).Passes(c.name));
  }
}

TEST(EntryFilter, LetterCaseAsTheFileSystemHasIt) {
  TEntryFilter filter({"Graphics/*.TEX"});
  EXPECT_TRUE(filter.Passes("Graphics/map.TEX"));
  // The expectation is the platform constant itself, so the test holds whether or not letter case
  // counts.
  EXPECT_EQ(platform::kFileNamesIgnoreCase, filter.Passes("graphics/map.tex"));
}

}  // namespace packrift
