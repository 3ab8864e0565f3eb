// candidate_list.h: the sorted, duplicate-free list of path names that one
// harvest returns.
#ifndef EXTRACTOR_CANDIDATE_LIST_H_
#define EXTRACTOR_CANDIDATE_LIST_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace packrift {

// Candidates are ordered by CompareIgnoringAsciiCase (common/text.h): ASCII
// letters folded, other bytes by value. Two texts that compare equal are
// duplicates, and the one added first stays. The same rule in both builds,
// so both write the same names output.
class CandidateList {
 public:
  // Adds |text| unless an equal text is in the list already.
  void Add(std::string text);

  // The entries in ascending order, free of duplicates.
  const std::vector<std::string>& Entries();

  size_t size() { return Entries().size(); }

 private:
  // Adding only appends; the order and the duplicates are settled when the
  // entries are asked for, so that a harvest of n names costs n log n.
  void Settle();

  std::vector<std::string> entries_;
  size_t settled_ = 0;  // entries_[0, settled_) are sorted and unique.
};

}  // namespace packrift

#endif  // EXTRACTOR_CANDIDATE_LIST_H_
