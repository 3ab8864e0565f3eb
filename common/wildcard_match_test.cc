/*
 * Runs a table of patterns and names through WildcardMatch, including empty names, letter case and
 * brackets, which stand for themselves.
 */
#include "common/wildcard_match.h"

#include <gtest/gtest.h>

TEST(WildcardMatch, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "", true},
      {"*", "a.vt7a", true},
      {"*.vt7a", "x.vt7a", true},
      {"*.vt7a", "x.VT7A", false},
      {"*.vt7a", "x.vt7ab", false},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"a?c", "abc", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*a", "aaa", true},
      {"[ab]", "a", false},
      {"[ab]", "[ab]", true},
      {"x", "x", true},
      {"**", "anything", true},
      {"a*", "a", true},
      {".*", ".hidden", true},
  };
  // In the "*a" row the star takes none, then one, then two characters before the match reaches
  // the end of "aaa".
  for (const Case& c : cases) {
    EXPECT_EQ(c.matches, WildcardMatch(c.pattern, c.name)) << c.pattern << " ~ " << c.name;
  }
}
