// name_list.cc: parsing the name file and the hash index over its lines.
#include "extractor/name_list.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/failure_reasons.h"
#include "common/files.h"
#include "common/platform.h"
#include "common/worker_threads.h"
#include "extractor/name_file_text.h"
#include "extractor/name_hash.h"

namespace packrift {

namespace {

const char kCannotReadLine[] = "error: cannot read name file";

// The slot of a hash: the top bits of the hash times a random odd number
// drawn once per run (multiply-shift hashing). Name hashes are easy to forge,
// and a fixed mix would let a crafted name file pile every line into a few
// slots; with a multiplier it cannot know, any two hashes share a slot
// rarely, whatever the file holds.
uint32_t SlotMultiplier() {
  static const uint32_t multiplier = [] {
    uint32_t seed = 0;
    try {
      std::random_device device;
      seed = device();
    } catch (...) {
      // No source of randomness: the address of a local still varies.
    }
    int local = 0;
    seed ^= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&local));
    seed ^= static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return seed | 1u;
  }();
  return multiplier;
}

size_t SlotOf(uint32_t hash, unsigned shift) {
  return static_cast<size_t>((hash * SlotMultiplier()) >> shift);
}

// The lines from |begin| to |end|: one per LF, and a last one without.
size_t CountLines(const char* begin, const char* end) {
  // Counted in blocks of 255 bytes into a byte that cannot overflow, a loop
  // that compilers turn into vector compares; a search per line would cost
  // a call for every line.
  size_t count = 0;
  const char* p = begin;
  for (; end - p >= 255; p += 255) {
    uint8_t in_block = 0;
    for (size_t i = 0; i < 255; ++i) in_block += p[i] == '\n' ? 1 : 0;
    count += in_block;
  }
  for (; p < end; ++p) count += *p == '\n' ? 1 : 0;
  return count + (begin < end && end[-1] != '\n' ? 1 : 0);
}

// Drops every CR from the line at |line| of |*length| bytes, in place: the
// one before LF is part of the line end, any other is dropped by rule.
void DropCarriageReturns(char* line, size_t* length) {
  // The CR of a CR LF line end is the common one, and costs no copying.
  if (*length > 0 && line[*length - 1] == '\r') --*length;
  if (std::memchr(line, '\r', *length) == nullptr) return;
  size_t kept = 0;
  for (size_t i = 0; i < *length; ++i) {
    if (line[i] != '\r') line[kept++] = line[i];
  }
  *length = kept;
}

// Fills |out| with the entries of the lines from |p| to |end|, which ends
// at a line end or at the end of the text, with offsets from |base|.
void ParseLines(char* p, char* end, const char* base, TNameList::Entry* out) {
  while (p < end) {
    char* lf = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    char* line_end = lf != nullptr ? lf : end;
    size_t length = static_cast<size_t>(line_end - p);
    DropCarriageReturns(p, &length);
    std::string_view line(p, length);
    *out++ = TNameList::Entry{static_cast<uint32_t>(p - base), static_cast<uint32_t>(length),
                              HashName(HashedText(line))};
    p = line_end + (lf != nullptr ? 1 : 0);
  }
}

// Reads the name file open in |file|, a regular file of |status|, whole
// into |bytes|: in parts read side by side on up to |threads| threads, as
// the pages of a large new buffer cost more to fill than to parse. A file
// cut shorter meanwhile fails a part and is read again in one piece, as
// far as it goes; a file that grew is read on to its end. False when a
// read fails.
bool ReadNameFile(platform::File* file, const platform::FileStatus& status, unsigned threads,
                  TBuffer* bytes) {
  if (!status.regular || status.size > SIZE_MAX / 2) return ReadWholeFile(file, bytes);
  size_t size = static_cast<size_t>(status.size);
  size_t parts = std::min<size_t>(threads, size / TNameList::kMinPartBytes);
  if (parts < 2) return ReadWholeFile(file, bytes);
  if (!bytes->ResizeDiscarding(size)) Fatal("out of memory");
  std::vector<char> read(parts, 0);
  RunEach(parts, static_cast<unsigned>(parts), [&](size_t k) {
    size_t begin = size / parts * k;
    size_t end = k + 1 == parts ? size : size / parts * (k + 1);
    read[k] = file->ReadAt(begin, bytes->data() + begin, end - begin);
  });
  bool whole = std::all_of(read.begin(), read.end(), [](char ok) { return ok != 0; });
  TBuffer rest;
  if (!file->Seek(whole ? size : 0) || !ReadWholeFile(file, &rest)) return false;
  if (!whole) {
    bytes->Swap(rest);
  } else if (rest.size() > 0) {
    if (!bytes->Resize(size + rest.size())) Fatal("out of memory");
    std::memcpy(bytes->data() + size, rest.data(), rest.size());
  }
  return true;
}

}  // namespace

void TNameList::Parse(std::string_view text) {
  TBuffer copy;
  if (!copy.ResizeDiscarding(text.size())) Fatal("out of memory");
  if (!text.empty()) std::memcpy(copy.data(), text.data(), text.size());
  Parse(std::move(copy));
}

void TNameList::Parse(TBuffer text) {
  text_ = std::move(text);
  ParseText(reinterpret_cast<char*>(text_.data()), text_.size());
}

void TNameList::SetThreads(unsigned threads, size_t min_part_bytes) {
  threads_ = threads > 0 ? threads : 1;
  min_part_bytes_ = min_part_bytes > 0 ? min_part_bytes : 1;
}

void TNameList::ParseText(char* begin, size_t size) {
  const void* end_of_text = size == 0 ? nullptr : std::memchr(begin, '\x1A', size);
  if (end_of_text != nullptr) {
    size = static_cast<size_t>(static_cast<const char*>(end_of_text) - begin);
  }
  if (size > UINT32_MAX) Fatal("the name file is too large");
  base_ = begin;
  char* end = begin + size;
  // The text is cut into parts at line ends, one per thread, and each part
  // is parsed on its own: first its lines are counted, so that the list is
  // allocated once, then each part fills its own run of entries. The
  // entries come out as one pass over the whole text would make them.
  size_t parts = std::min<size_t>(threads_, std::max<size_t>(1, size / min_part_bytes_));
  std::vector<char*> cuts(parts + 1, end);
  cuts[0] = begin;
  for (size_t k = 1; k < parts; ++k) {
    char* cut = std::max(begin + size / parts * k, cuts[k - 1]);
    char* lf = static_cast<char*>(std::memchr(cut, '\n', static_cast<size_t>(end - cut)));
    cuts[k] = lf != nullptr ? lf + 1 : end;
  }
  std::vector<size_t> first(parts + 1, 0);
  RunEach(parts, threads_, [&](size_t k) { first[k + 1] = CountLines(cuts[k], cuts[k + 1]); });
  for (size_t k = 0; k < parts; ++k) first[k + 1] += first[k];
  entries_.assign(first[parts], Entry{});
  RunEach(parts, threads_,
          [&](size_t k) { ParseLines(cuts[k], cuts[k + 1], begin, entries_.data() + first[k]); });
  BuildIndex();
}

void TNameList::BuildIndex() {
  // At least twice as many slots as lines, and at most 2^32: the slot is
  // taken from the top bits of a 32-bit product.
  unsigned bits = 4;
  while (bits < 32 && (size_t{1} << bits) < entries_.size() * 2) ++bits;
  size_t slots = size_t{1} << bits;
  slots_.assign(slots, Slot{0, 0});
  slot_mask_ = slots - 1;
  slot_shift_ = 32 - bits;
  // The slots are taken in an order of their own, mostly from beyond the
  // caches; asking for the slot of a line some lines ahead lets the memory
  // fetch it while the lines between are placed.
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i + kAhead < entries_.size()) {
      __builtin_prefetch(&slots_[SlotOf(entries_[i + kAhead].hash, slot_shift_)], 1);
    }
    uint32_t hash = entries_[i].hash;
    size_t slot = SlotOf(hash, slot_shift_);
    // A later line with the same key takes the slot of the earlier one.
    while (slots_[slot].entry != 0 && slots_[slot].hash != hash) {
      slot = (slot + 1) & slot_mask_;
    }
    slots_[slot] = Slot{hash, static_cast<uint32_t>(i + 1)};
  }
}

std::string_view TNameList::Lookup(uint32_t hash) const {
  if (slots_.empty()) return std::string_view();
  size_t slot = SlotOf(hash, slot_shift_);
  while (slots_[slot].entry != 0) {
    if (slots_[slot].hash == hash) return PathName(entries_[slots_[slot].entry - 1]);
    slot = (slot + 1) & slot_mask_;
  }
  return std::string_view();
}

bool IsNameFileLine(std::string_view text) {
  // Every harvested candidate passes through here. The three bytes are all
  // below 0x20, which names almost never hold, so eight bytes at a time are
  // first tested for any byte below 0x20 (the high bit of x - 0x20 without
  // the high bit of x), and only a word that has one is looked at closely.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (((word - 0x20 * kOnes) & ~word & kHighs) == 0) continue;
    break;
  }
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' || c == '\r' || c == '\x1A') return false;
  }
  return true;
}

bool LoadNameList(const std::vector<std::string>& paths, std::unique_ptr<TNameList>* list,
                  std::vector<platform::FileIdentity>* identities, unsigned threads) {
  *list = std::make_unique<TNameList>();
  (*list)->SetThreads(threads);
  TBuffer text;
  for (const std::string& path : paths) {
    platform::File file;
    // An empty path names no file; it is not left to the platform to guess.
    platform::ClearLastError();
    if (path.empty() || !file.OpenStreamForReading(path)) {
      if (path.empty()) {
        WriteErrorLine("/names= names no file");
      } else {
        SayFileReason(path, platform::LastErrorText());
      }
      WriteFailureLine(kCannotReadLine);
      return false;
    }
    // Taken from the open file: a pipe may have none to give, which is no
    // loss, as no output file can be a pipe.
    platform::FileStatus status;
    bool known = file.Status(&status);
    if (identities != nullptr && known) identities->push_back(status.identity);
    // Read into memory, not mapped: a file that another process cuts
    // shorter while it is mapped ends the run with a bus error, while a
    // read of it ends where it ends.
    TBuffer bytes;
    bool read = known ? ReadNameFile(&file, status, threads, &bytes) : ReadWholeFile(&file, &bytes);
    if (!read) Fatal("error reading the name file");
    file.Close();
    DecodeNameFileText(&bytes);
    if (text.size() == 0) {
      text.Swap(bytes);
    } else {
      AppendNameFileText(&text, bytes);
    }
  }
  (*list)->Parse(std::move(text));
  return true;
}

std::string_view LookupName(const TNameList* list, uint32_t hash) {
  return list == nullptr ? std::string_view() : list->Lookup(hash);
}

}  // namespace packrift
