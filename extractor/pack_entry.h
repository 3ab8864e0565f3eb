// pack_entry.h: the work of a pack that depends on one file alone: reading
// it, comparing it with the original's entry, and deflating it. Runs on the
// pack's worker threads.
#ifndef EXTRACTOR_PACK_ENTRY_H_
#define EXTRACTOR_PACK_ENTRY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/buffer.h"
#include "common/platform.h"
#include "extractor/pack_folder.h"
#include "extractor/pack_plan.h"

namespace packrift {

// What every load reads; constant while the entries are loaded.
struct TEntrySource {
  std::string folder;
  const std::vector<TPackFile>* files = nullptr;
  TBaseArchive* base = nullptr;  // Read through ReadAt only; null without a base.
  bool deflate = true;           // VT7A without "/store": pack what gets smaller.
  uint64_t whole_limit = 0;      // Larger files are streamed, not held.
};

enum class TPackedKind {
  kNothing,     // No file: the base's entry stays as it is.
  kKept,        // The file equals the base entry's content: the entry stays.
  kStored,      // The file's bytes are stored as they are.
  kPacked,      // The file's bytes are stored as a zlib stream.
  kUnreadable,  // The file cannot be read: |reason| tells why.
};

// The result of one load, handed to the calling thread whole.
struct TPackedEntry {
  TPackedKind kind = TPackedKind::kNothing;
  TBuffer bytes;  // The stored bytes when held; empty when streamed.
  // When streamed: the open file, read again as the entry is written.
  std::unique_ptr<platform::File> streamed;
  uint64_t size = 0;    // The file's length.
  uint64_t stored = 0;  // The length of the stored bytes.
  std::string reason;
};

// The memory that loading |item| may hold at once.
uint64_t LoadCost(const TEntrySource& source, const TPlanItem& item);

// Loads |item|: reads its file, compares it with the base's entry when there
// is one, and deflates it when that is asked and makes it smaller. A file
// too large to hold (see TEntrySource::whole_limit) is read in pieces, and
// deflated once only to learn the stream's length; it is left open in the
// result to be read again.
TPackedEntry LoadPackEntry(const TEntrySource& source, const TPlanItem& item);

}  // namespace packrift

#endif  // EXTRACTOR_PACK_ENTRY_H_
