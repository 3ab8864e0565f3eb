// candidate_list.h: the sorted, duplicate-free list of path names that one
// harvest returns, held compactly.
#ifndef EXTRACTOR_CANDIDATE_LIST_H_
#define EXTRACTOR_CANDIDATE_LIST_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace packrift {

// Candidates are ordered by CompareIgnoringAsciiCase (common/text.h): ASCII
// letters folded, other bytes by value. Two texts that compare equal are
// duplicates, and the one added first stays. The same rule in both builds,
// so both write the same names output.
//
// A script harvest makes a couple of hundred candidates from every string,
// all of the form head + string + tail from a fixed table of rows. So the
// list keeps a candidate as the string and the row, not as its text: a run
// is one stored piece of text with a row set, and stands for one candidate
// per row of the set, in row order. The text is made only when the list is
// read.
// Owned by one thread at a time: made by the harvest, handed whole to the
// names output's thread, and handed back to be freed.
class CandidateList {
 public:
  // One row: the candidate's text is head + piece + tail.
  struct Row {
    std::string_view head;
    std::string_view tail;
  };

  // Registers |rows| as one row set of this list and returns its id.
  size_t AddRowSet(const std::vector<Row>& rows);

  // Copies |text| into the list's store; returns its offset there, for the
  // runs that use the text or a part of it.
  size_t StorePiece(std::string_view text);

  // Adds one candidate per row of |row_set| for the stored text at
  // |offset| of |length| bytes, in row order, after all added before.
  void AddRun(size_t offset, size_t length, size_t row_set);

  // Adds |text| itself, unless an equal text is in the list already.
  void Add(std::string_view text);

  // Calls |on_name| with every entry in ascending order, free of
  // duplicates. The text passed lives until the next call.
  void ForEach(const std::function<void(std::string_view)>& on_name) const;

  // The entries as ForEach gives them, made into strings: for small lists
  // and tests.
  std::vector<std::string> Entries() const;

  size_t size() const;

 private:
  struct StoredRow {
    uint32_t head;  // Index in affixes_.
    uint32_t tail;
  };
  struct Run {
    size_t offset;  // Of the piece in pieces_.
    size_t length;
    uint32_t row_set;
  };
  class Settler;

  uint32_t Affix(std::string_view text);

  std::string pieces_;
  std::vector<Run> runs_;
  std::vector<std::vector<StoredRow>> row_sets_;
  std::vector<std::string> affixes_;  // Heads and tails, each text once.
  std::unordered_map<std::string, uint32_t> affix_ids_;
  size_t plain_row_set_ = SIZE_MAX;  // The row set of Add: empty head and tail.
};

}  // namespace packrift

#endif  // EXTRACTOR_CANDIDATE_LIST_H_
