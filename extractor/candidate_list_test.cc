#include "extractor/candidate_list.h"

#include <gtest/gtest.h>

namespace packrift {

TEST(CandidateList, SortedWithoutDuplicatesFirstAddedKept) {
  CandidateList list;
  for (const char* text : {"b.xml", "Door.xml", "a.xml", "door.XML", "", "b.xml", "door"}) {
    list.Add(text);
  }
  std::vector<std::string> expected = {"", "a.xml", "b.xml", "door", "Door.xml"};
  EXPECT_EQ(expected, list.Entries());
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
  std::vector<std::string> expected = {"z", "\xC9", "\xE9"};
  EXPECT_EQ(expected, list.Entries());
}

}  // namespace packrift
