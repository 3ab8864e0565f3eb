// candidate_list.cc: the candidate list, settled lazily by sorting folded keys.
#include "extractor/candidate_list.h"

#include <algorithm>
#include <utility>

#include "common/text.h"

namespace packrift {

namespace {

// An entry's text folded once, so that sorting compares plain bytes, and
// its place in the order of adding, which decides between equal texts.
struct SortKey {
  std::string folded;
  size_t added;
};

bool KeyLess(const SortKey& a, const SortKey& b) {
  int order = a.folded.compare(b.folded);
  return order != 0 ? order < 0 : a.added < b.added;
}

}  // namespace

void CandidateList::Add(std::string text) { entries_.push_back(std::move(text)); }

const std::vector<std::string>& CandidateList::Entries() {
  Settle();
  return entries_;
}

void CandidateList::Settle() {
  if (settled_ == entries_.size()) return;
  // Folded texts compare byte by byte as unsigned values, a prefix first:
  // the order of CompareIgnoringAsciiCase, without folding at every step.
  // The settled part was added before the rest, so among equal texts the
  // smallest place is the one added first, and it is the one kept.
  std::vector<SortKey> keys;
  keys.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) keys.push_back({AsciiLower(entries_[i]), i});
  std::sort(keys.begin(), keys.end(), KeyLess);
  std::vector<std::string> settled;
  settled.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && keys[i].folded == keys[i - 1].folded) continue;
    settled.push_back(std::move(entries_[keys[i].added]));
  }
  entries_ = std::move(settled);
  settled_ = entries_.size();
}

}  // namespace packrift
