// archive_writer.h: a new archive, written beside the name it is meant for
// and given that name only once it is complete.
#ifndef EXTRACTOR_ARCHIVE_WRITER_H_
#define EXTRACTOR_ARCHIVE_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/platform.h"
#include "extractor/archive_header.h"

namespace packrift {

// The header and directory of an archive to write.
struct TArchiveLayout {
  bool vt7a = true;
  uint32_t words[2] = {0, 0};  // VT7A's two words after the magic.
  TDirEntries entries;
};

// The size of the header and directory of an archive of |count| entries.
uint64_t DirectoryEnd(bool vt7a, uint64_t count);

// The bytes of |layout|'s header and directory, in the format's order.
std::vector<uint8_t> EncodeDirectory(const TArchiveLayout& layout);

// The largest offset or length that the formats' 32-bit fields hold.
constexpr uint64_t kLargestArchive = 0xFFFFFFFFu;

// A file made anew beside the archive's name, "NAME.part" (or
// "NAME.part1", ... when that is taken), removed again unless Commit gave it
// the archive's name, so that a pack that fails or is interrupted before
// Commit leaves whatever stood at the name as it was.
class TArchiveWriter {
 public:
  TArchiveWriter() = default;
  TArchiveWriter(const TArchiveWriter&) = delete;
  TArchiveWriter& operator=(const TArchiveWriter&) = delete;
  ~TArchiveWriter() { Abandon(); }

  // Makes the new file for |path|. False, with the system's reason in
  // |*reason|, when no free name beside it can be created.
  bool Create(const std::string& path, std::string* reason);

  platform::File* file() { return &file_; }
  const std::string& part_path() const { return part_; }

  // Closes the new file and renames it over the archive's name. False, the
  // new file removed and |*reason| set, when either fails.
  bool Commit(std::string* reason);

  // Closes and removes the new file, if there is one.
  void Abandon();

 private:
  platform::File file_;
  std::string path_;
  std::string part_;
};

}  // namespace packrift

#endif  // EXTRACTOR_ARCHIVE_WRITER_H_
