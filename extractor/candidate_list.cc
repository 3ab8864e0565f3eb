// candidate_list.cc: the candidate list, settled when it is read.
//
// Settling sorts by the folded text and keeps the first added of equal
// texts. Heads are few (a row table's worth), so the work is split by head:
// when no folded head is a prefix of another, every candidate of one head
// sorts before every candidate of a greater one, and equal texts can only
// meet under the same folded head. Each head's candidates are then sorted by
// piece and tail alone, and heads whose rows have the same tails over the
// same runs share one sorted order: the seventy location heads of a globals
// script cost one sort, not seventy. When some head is a prefix of another,
// all candidates are sorted together by their whole text.
#include "extractor/candidate_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <utility>

#include "common/text.h"

namespace packrift {

namespace {

// One candidate while settling: the run and the k-th row of the run's row
// set that belongs to the head group being settled, and whether its text
// equals that of the item before it in sorted order.
struct Item {
  uint32_t run;
  uint32_t k : 31;
  uint32_t duplicate : 1;
};

// An item with what sorting compares at hand. Most comparisons are decided
// by the first bytes, so these come as one number ahead of the rest.
struct SortItem {
  uint64_t key;            // The first 8 bytes compared, big-endian, zero-padded.
  std::string_view piece;  // Folded.
  std::string_view tail;   // Folded.
  std::string_view head;   // Folded; compared only when heads differ.
  Item item;
};

using Parts = std::array<std::string_view, 3>;

// Compares the concatenations of the first |count| parts of |a| and |b| as
// unsigned bytes, a prefix first.
int CompareJoined(const Parts& a, const Parts& b, size_t count) {
  size_t ia = 0, oa = 0, ib = 0, ob = 0;
  while (true) {
    while (ia < count && oa == a[ia].size()) ++ia, oa = 0;
    while (ib < count && ob == b[ib].size()) ++ib, ob = 0;
    if (ia == count || ib == count) return (ia == count ? 0 : 1) - (ib == count ? 0 : 1);
    size_t length = std::min(a[ia].size() - oa, b[ib].size() - ob);
    int order = std::memcmp(a[ia].data() + oa, b[ib].data() + ob, length);
    if (order != 0) return order;
    oa += length;
    ob += length;
  }
}

uint64_t LeadingKey(const Parts& parts, size_t count) {
  uint64_t key = 0;
  int filled = 0;
  for (size_t i = 0; i < count && filled < 8; ++i) {
    for (size_t j = 0; j < parts[i].size() && filled < 8; ++j, ++filled) {
      key = (key << 8) | static_cast<unsigned char>(parts[i][j]);
    }
  }
  return filled == 0 ? 0 : key << (8 * (8 - filled));
}

bool IsPrefix(std::string_view prefix, std::string_view text) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

uint32_t CandidateList::Affix(std::string_view text) {
  auto [it, added] = affix_ids_.emplace(std::string(text), static_cast<uint32_t>(affixes_.size()));
  if (added) affixes_.emplace_back(text);
  return it->second;
}

size_t CandidateList::AddRowSet(const std::vector<Row>& rows) {
  std::vector<StoredRow> stored;
  stored.reserve(rows.size());
  for (const Row& row : rows) stored.push_back({Affix(row.head), Affix(row.tail)});
  row_sets_.push_back(std::move(stored));
  return row_sets_.size() - 1;
}

size_t CandidateList::StorePiece(std::string_view text) {
  size_t offset = pieces_.size();
  pieces_.append(text);
  return offset;
}

void CandidateList::AddRun(size_t offset, size_t length, size_t row_set) {
  runs_.push_back({offset, length, static_cast<uint32_t>(row_set)});
}

void CandidateList::Add(std::string_view text) {
  if (plain_row_set_ == SIZE_MAX) plain_row_set_ = AddRowSet({{"", ""}});
  AddRun(StorePiece(text), text.size(), plain_row_set_);
}

// The settling of one list, as the header comment of this file describes.
class CandidateList::Settler {
 public:
  explicit Settler(const CandidateList& list) : list_(list), folded_(AsciiLower(list.pieces_)) {
    for (const std::string& affix : list.affixes_) folded_affixes_.push_back(AsciiLower(affix));
    runs_of_set_.resize(list.row_sets_.size());
    for (size_t i = 0; i < list.runs_.size(); ++i) {
      runs_of_set_[list.runs_[i].row_set].push_back(static_cast<uint32_t>(i));
    }
    FormGroups();
  }

  void Run(const std::function<void(std::string_view)>& on_name) {
    std::map<std::vector<uint32_t>, std::vector<Item>> orders;
    std::string text;
    for (size_t group = 0; group < group_count_; ++group) {
      SelectRows(group);
      std::vector<uint32_t> signature = Signature();
      auto found = orders.find(signature);
      if (found == orders.end()) found = orders.emplace(signature, SortedItems()).first;
      Emit(found->second, on_name, &text);
    }
  }

 private:
  // Groups the heads that runs use: one group per folded head, in order,
  // or a single group of all when one folded head is a prefix of another.
  void FormGroups() {
    std::vector<bool> used(list_.affixes_.size(), false);
    for (size_t set = 0; set < list_.row_sets_.size(); ++set) {
      if (runs_of_set_[set].empty()) continue;
      for (const StoredRow& row : list_.row_sets_[set]) used[row.head] = true;
    }
    std::vector<std::string_view> heads;
    for (size_t i = 0; i < used.size(); ++i) {
      if (used[i]) heads.push_back(folded_affixes_[i]);
    }
    std::sort(heads.begin(), heads.end());
    heads.erase(std::unique(heads.begin(), heads.end()), heads.end());
    // A prefix among sorted texts stands right before a text it begins.
    whole_text_ = false;
    for (size_t i = 1; i < heads.size(); ++i) {
      if (IsPrefix(heads[i - 1], heads[i])) whole_text_ = true;
    }
    group_of_affix_.assign(list_.affixes_.size(), 0);
    group_count_ = whole_text_ ? 1 : heads.size();
    if (whole_text_) return;
    for (size_t i = 0; i < used.size(); ++i) {
      if (!used[i]) continue;
      auto at = std::lower_bound(heads.begin(), heads.end(), folded_affixes_[i]);
      group_of_affix_[i] = static_cast<uint32_t>(at - heads.begin());
    }
  }

  // Fills rows_in_group_: for each row set, its rows whose head is in |group|.
  void SelectRows(size_t group) {
    rows_in_group_.assign(list_.row_sets_.size(), {});
    for (size_t set = 0; set < list_.row_sets_.size(); ++set) {
      if (runs_of_set_[set].empty()) continue;
      const std::vector<StoredRow>& rows = list_.row_sets_[set];
      for (size_t r = 0; r < rows.size(); ++r) {
        if (group_of_affix_[rows[r].head] == group) {
          rows_in_group_[set].push_back(static_cast<uint32_t>(r));
        }
      }
    }
  }

  // What decides the sorted order of a group apart from its head: the row
  // sets it draws on and the tails of their rows in it.
  std::vector<uint32_t> Signature() const {
    std::vector<uint32_t> signature;
    for (size_t set = 0; set < rows_in_group_.size(); ++set) {
      if (rows_in_group_[set].empty()) continue;
      signature.push_back(static_cast<uint32_t>(set));
      signature.push_back(static_cast<uint32_t>(rows_in_group_[set].size()));
      for (uint32_t r : rows_in_group_[set]) signature.push_back(list_.row_sets_[set][r].tail);
    }
    return signature;
  }

  const StoredRow& RowOf(const Item& item) const {
    uint32_t set = list_.runs_[item.run].row_set;
    return list_.row_sets_[set][rows_in_group_[set][item.k]];
  }

  // Compares by the whole text, heads only when a group holds different
  // folded heads.
  Parts ComparedParts(const SortItem& item) const {
    return whole_text_ ? Parts{item.head, item.piece, item.tail} : Parts{item.piece, item.tail, {}};
  }

  int Compare(const SortItem& a, const SortItem& b) const {
    // Equal keys may still stand for texts of different lengths: zero
    // padding looks like a zero byte.
    if (a.key != b.key) return a.key < b.key ? -1 : 1;
    return CompareJoined(ComparedParts(a), ComparedParts(b), whole_text_ ? 3 : 2);
  }

  std::vector<Item> SortedItems() const {
    std::vector<SortItem> sorting;
    for (size_t set = 0; set < rows_in_group_.size(); ++set) {
      for (uint32_t run : runs_of_set_[set]) {
        const CandidateList::Run& stored = list_.runs_[run];
        std::string_view piece = std::string_view(folded_).substr(stored.offset, stored.length);
        for (size_t k = 0; k < rows_in_group_[set].size(); ++k) {
          const StoredRow& row = list_.row_sets_[set][rows_in_group_[set][k]];
          sorting.push_back({0, piece, folded_affixes_[row.tail], folded_affixes_[row.head],
                             Item{run, static_cast<uint32_t>(k), 0}});
          sorting.back().key = LeadingKey(ComparedParts(sorting.back()), whole_text_ ? 3 : 2);
        }
      }
    }
    // Equal texts stay in the order of adding: by run, then row.
    std::sort(sorting.begin(), sorting.end(), [this](const SortItem& a, const SortItem& b) {
      int order = Compare(a, b);
      if (order != 0) return order < 0;
      return a.item.run != b.item.run ? a.item.run < b.item.run : a.item.k < b.item.k;
    });
    std::vector<Item> items;
    items.reserve(sorting.size());
    for (size_t i = 0; i < sorting.size(); ++i) {
      items.push_back(sorting[i].item);
      items.back().duplicate = i > 0 && Compare(sorting[i - 1], sorting[i]) == 0;
    }
    return items;
  }

  void Emit(const std::vector<Item>& items, const std::function<void(std::string_view)>& on_name,
            std::string* text) const {
    for (const Item& item : items) {
      if (item.duplicate) continue;
      const CandidateList::Run& run = list_.runs_[item.run];
      const StoredRow& row = RowOf(item);
      text->assign(list_.affixes_[row.head]);
      text->append(list_.pieces_, run.offset, run.length);
      text->append(list_.affixes_[row.tail]);
      on_name(*text);
    }
  }

  const CandidateList& list_;
  std::string folded_;  // pieces_ folded, at the same offsets.
  std::vector<std::string> folded_affixes_;
  std::vector<std::vector<uint32_t>> runs_of_set_;
  std::vector<uint32_t> group_of_affix_;
  size_t group_count_ = 0;
  bool whole_text_ = false;
  std::vector<std::vector<uint32_t>> rows_in_group_;
};

void CandidateList::ForEach(const std::function<void(std::string_view)>& on_name) const {
  if (runs_.empty()) return;
  Settler(*this).Run(on_name);
}

std::vector<std::string> CandidateList::Entries() const {
  std::vector<std::string> entries;
  ForEach([&](std::string_view name) { entries.emplace_back(name); });
  return entries;
}

size_t CandidateList::size() const {
  size_t count = 0;
  ForEach([&](std::string_view) { ++count; });
  return count;
}

}  // namespace packrift
