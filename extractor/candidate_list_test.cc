/*
 * Checks the order of the candidate list and which of several equal texts it keeps. The first
 * tests compare short lists with results written out by hand. The last feeds the same candidates
 * to the list, as runs and rows, and to SettledPlainly, as whole texts, and expects both to agree.
 * Both sides must receive the candidates in the same order, because that order decides which
 * spelling survives.
 */
#include "extractor/candidate_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "common/text.h"

namespace packrift {

TEST(CandidateList, SortedWithoutDuplicatesFirstAddedKept) {
  CandidateList list;
  for (const char* text : {"b.xml", "Door.xml", "a.xml", "door.XML", "", "b.xml", "door"}) {
    list.Add(text);
  }
  // "Door.xml" was added before "door.XML", so its spelling stays; "door" stands before it as a
  // prefix.
  std::vector<std::string> expected = {"", "a.xml", "b.xml", "door", "Door.xml"};
  EXPECT_EQ(expected, list.Entries());
  // Each reading settles the list anew, so adding after Entries is allowed. "DOOR" is dropped
  // because "door" came first.
  list.Add("DOOR");
  list.Add("c");
  expected = {"", "a.xml", "b.xml", "c", "door", "Door.xml"};
  EXPECT_EQ(expected, list.Entries());
}

TEST(CandidateList, NonAsciiBytesCompareByValue) {
  CandidateList list;
  list.Add("\xE9");
  list.Add("\xC9");  // Not a case pair of 0xE9 under ASCII folding.
  list.Add("z");
  // Bytes compare as unsigned: 0x7A for "z" comes before 0xC9 and 0xE9, which signed characters
  // would put first.
  std::vector<std::string> expected = {"z", "\xC9", "\xE9"};
  EXPECT_EQ(expected, list.Entries());
}

// The plain way to settle: every text made whole, sorted stably by the folded
// text, the first of equal texts kept.
std::vector<std::string> SettledPlainly(std::vector<std::string> texts) {
  // An unstable sort could move a later spelling ahead of the first added.
  std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
    return CompareIgnoringAsciiCase(a, b) < 0;
  });
  std::vector<std::string> kept;
  for (const std::string& text : texts) {
    // Equal texts are neighbours after sorting, so looking at the last kept one is enough.
    if (kept.empty() || !SameNameIgnoringCase(kept.back(), text)) kept.push_back(text);
  }
  return kept;
}

TEST(CandidateList, RunsOfRowsSettleAsTheirWholeTexts) {
  using Rows = std::vector<CandidateList::Row>;
  struct Case {
    const char* what;
    std::vector<Rows> row_sets;
  };
  const std::vector<Case> cases = {
      {"heads apart", {{{"b/", ".x"}, {"a/", ".y"}, {"a/", ".x"}}, {{"c/", ".x"}}}},
      {"heads equal but for case", {{{"a/", ".x"}, {"A/", ".x"}}, {{"a/", ".X"}, {"c/", ""}}}},
      {"a head that begins another", {{{"a/", ".x"}, {"a/b", ".x"}}, {{"", ".x"}}}},
      {"empty rows and row sets", {{{"", ""}}, {}, {{"q", ""}}}},
  };
  // Different splits can give one text: with heads "a/" and "a/b", the piece "b" and the empty
  // piece both make "a/b.x".
  const char* const pieces[] = {"b", "B.x", "", "x", "b/c", "A", "a", "\xE9", "b.x"};
  for (const Case& c : cases) {
    CandidateList list;
    std::vector<size_t> ids;
    for (const Rows& rows : c.row_sets) ids.push_back(list.AddRowSet(rows));
    std::vector<std::string> texts;
    for (size_t i = 0; i < std::size(pieces); ++i) {
      std::string_view piece = pieces[i];
      size_t offset = list.StorePiece(piece);
      size_t set = i % ids.size();
      // Every other run takes the piece without its first byte.
      size_t skip = (i / ids.size()) % 2 == 1 && !piece.empty() ? 1 : 0;
      // With two row sets, i = 3 gives 3 / 2 = 1, which is odd, so "x" is stored but its run
      // starts one byte later with length 0.
      list.AddRun(offset + skip, piece.size() - skip, ids[set]);
      for (const CandidateList::Row& row : c.row_sets[set]) {
        texts.push_back(std::string(row.head) + std::string(piece.substr(skip)) +
                        std::string(row.tail));
      }
    }
    // Add stores this with an empty head, which is a prefix of every other head, so the list sorts
    // by whole texts.
    list.Add("a/b.x");
    texts.push_back("a/b.x");
    EXPECT_EQ(SettledPlainly(texts), list.Entries()) << c.what;
    EXPECT_EQ(SettledPlainly(texts).size(), list.size()) << c.what;
  }
}

}  // namespace packrift
