// name_list.h: the table from name hash to path name, read from a name file.
#ifndef EXTRACTOR_NAME_LIST_H_
#define EXTRACTOR_NAME_LIST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/buffer.h"
#include "common/platform.h"

namespace packrift {

// One entry per line of the name file, in file order, with a hash index in
// which the last line of each key wins.
// Constant once parsed: the loaders of every thread read it at once.
class TNameList {
 public:
  // Fills the list from the text of a name file. Lines end at LF or CR LF; a
  // CR not followed by LF is dropped from its line; a byte 0x1A ends the
  // text. Empty lines are entries like any other. The list keeps |text|.
  void Parse(TBuffer text);
  void Parse(std::string_view text);

  // Lets the parsing use up to |threads| threads, the calling one included,
  // each for a part of the text of at least |min_part_bytes|. The list is
  // the same for any number. One thread until this is called.
  void SetThreads(unsigned threads, size_t min_part_bytes = kMinPartBytes);
  static constexpr size_t kMinPartBytes = 1 << 20;

  // The path name of the last line whose hash is |hash|; empty when there
  // is none (or that line is empty).
  std::string_view Lookup(uint32_t hash) const;

  size_t size() const { return entries_.size(); }

  // Offsets in 32 bits keep a million-line list small; a name file of 4 GiB
  // or more is refused when it is read.
  struct Entry {
    uint32_t offset;  // Of the path name in text_.
    uint32_t length;
    uint32_t hash;
  };
  const std::vector<Entry>& entries() const { return entries_; }
  std::string_view PathName(const Entry& entry) const {
    return std::string_view(base_ + entry.offset, entry.length);
  }

 private:
  // Parses the |size| bytes at |begin|, which the list holds, in place.
  void ParseText(char* begin, size_t size);
  void BuildIndex();

  // All path names live in the one text they were read in, compacted in
  // place where lone CRs were dropped; base_ is its start.
  TBuffer text_;
  const char* base_ = nullptr;
  unsigned threads_ = 1;
  size_t min_part_bytes_ = kMinPartBytes;
  std::vector<Entry> entries_;
  // Open addressing keyed by the hash itself, which stands for its key text
  // one to one. A slot holds the hash too, so that probing reads nothing
  // else; entry is the index + 1 of the last line with that hash, 0 a free
  // slot.
  struct Slot {
    uint32_t hash;
    uint32_t entry;
  };
  std::vector<Slot> slots_;
  size_t slot_mask_ = 0;
  unsigned slot_shift_ = 32;
};

// True when |text| can stand as one line of a name file and read back as
// itself: it holds no LF or CR, at which the reader splits or which it
// drops, and no 0x1A, at which it stops.
bool IsNameFileLine(std::string_view text);

// Reads the name files at |paths|, in order, into |*list| (created empty
// first), as one list: their texts (see DecodeNameFileText) follow one
// another, each file's last line ended, so a later line wins over an earlier
// one of any file. A name file may be a pipe, read to its end. Prints
// "error: cannot read name file" and returns false when a file cannot be
// opened. A failure while reading an opened file ends the program. When
// |identities| is given, the identity of each file read (as it stood open)
// is added to it, so that the run writes nothing over a name file. The list
// is parsed with up to |threads| threads (see TNameList::SetThreads).
bool LoadNameList(const std::vector<std::string>& paths, std::unique_ptr<TNameList>* list,
                  std::vector<platform::FileIdentity>* identities = nullptr, unsigned threads = 1);

// The path name stored under |hash|, or empty text when |list| is null.
std::string_view LookupName(const TNameList* list, uint32_t hash);

}  // namespace packrift

#endif  // EXTRACTOR_NAME_LIST_H_
