// candidate_list.cc: the candidate list, settled lazily by a stable sort.
#include "extractor/candidate_list.h"

#include <algorithm>
#include <utility>

#include "common/text.h"

namespace {

bool Less(const std::string& a, const std::string& b) {
  return CompareIgnoringAsciiCase(a, b) < 0;
}

bool Equal(const std::string& a, const std::string& b) {
  return CompareIgnoringAsciiCase(a, b) == 0;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return CompareIgnoringAsciiCase(a, b) == 0;
}

void CandidateList::Add(std::string text) { entries_.push_back(std::move(text)); }

const std::vector<std::string>& CandidateList::Entries() {
  Settle();
  return entries_;
}

void CandidateList::Settle() {
  if (settled_ == entries_.size()) return;
  // A stable sort keeps equal texts in the order they were added, and the
  // settled part was added before the rest, so unique() keeps the first.
  std::stable_sort(entries_.begin(), entries_.end(), Less);
  entries_.erase(std::unique(entries_.begin(), entries_.end(), Equal), entries_.end());
  settled_ = entries_.size();
}
