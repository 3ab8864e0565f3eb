// archive_header.h: recognising VT7A and VSA archives and reading their
// directories into one form.
#ifndef EXTRACTOR_ARCHIVE_HEADER_H_
#define EXTRACTOR_ARCHIVE_HEADER_H_

#include <cstdint>
#include <vector>

#include "common/platform.h"

namespace packrift {

// The header of a recognised archive.
struct TArchiveHeader {
  char Magic[4];  // "VT7A" or "AUFS".
  uint32_t EntryCount;
};

// One directory entry, in the form of both formats. A VSA entry has
// PackedSize 0: its data are always stored as they are.
struct TDirEntry {
  uint32_t Hash;
  uint32_t Offset;
  uint32_t Size;
  uint32_t PackedSize;  // 0: stored as they are, Size bytes long.
};
using TDirEntries = std::vector<TDirEntry>;

constexpr uint32_t kVT7AHeaderSize = 16;
constexpr uint32_t kVSAHeaderSize = 8;
constexpr uint32_t kVT7AEntrySize = 16;
constexpr uint32_t kVSAEntrySize = 12;

// True when |file|, standing at 0, begins with a complete VT7A or VSA
// header; fills |header| and leaves the file at the start of the directory.
bool ReadArchiveHeader(platform::File* file, TArchiveHeader* header);

// The line the pattern walk prints for a file that ReadArchiveHeader refuses.
extern const char kNotValidArchiveLine[];

bool IsVT7A(const TArchiveHeader& header);

// Reads the directory of |header|'s archive from the current position of
// |file| in one read. False when it cannot be read in full; the directory
// is checked against the file's size before anything is allocated for it.
bool ReadDirectory(platform::File* file, const TArchiveHeader& header, TDirEntries* entries);

}  // namespace packrift

#endif  // EXTRACTOR_ARCHIVE_HEADER_H_
