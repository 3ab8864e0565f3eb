/*
 * Checks, on plain lists of names and without touching a file, which matches must wait until
 * earlier ones are converted. Each row of one table pairs the names, in walk order, with the flags
 * expected for them.
 */
#include "converter/convert_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glazemill {
namespace {

TEST(ReadInTurn, AMatchThatAnEarlierMatchsImageMayBeWaits) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<bool> in_turn;
  } cases[] = {
      {"unrelated names", {"a.tex", "b.tex", "c.tex"}, {false, false, false}},
      {"the image of an earlier match", {"a.tex", "a.tex.tga"}, {false, true}},
      {"an image of a later match", {"a.tex.tga", "a.tex"}, {false, false}},
      {"in another letter case", {"A.TEX", "a.tex.TGA"}, {false, true}},
      {"non-ASCII bytes taken as one", {"\xC3\xA9.tex", "\xC3\x89.tex.tga"}, {false, true}},
      {"a chain", {"a", "a.tga", "a.tga.tga", "b"}, {false, true, true, false}},
      {"no matches", {}, {}},
  };
  // In the chain, "a.tga" waits for "a" and "a.tga.tga" for "a.tga".
  for (const Case& c : cases) EXPECT_EQ(c.in_turn, ReadInTurn(c.names)) << c.what;
}

}  // namespace
}  // namespace glazemill
