// pack_archive.h: PackArchive, which makes an archive of the files below a
// folder, alone or as a patch of an original archive.
#ifndef EXTRACTOR_PACK_ARCHIVE_H_
#define EXTRACTOR_PACK_ARCHIVE_H_

#include <cstdint>
#include <string>

#include "common/inflate_stream.h"

namespace packrift {

struct TPackRequest {
  std::string archive;      // The archive to write: ".vsa" (any case) VSA, else VT7A.
  std::string folder;       // Every regular file below it becomes an entry.
  std::string base;         // The original archive to patch; empty for none.
  bool store_only = false;  // Store every VT7A entry as it is.
  unsigned workers = 0;     // Threads that read, compare and pack files.
  // A file of more bytes than this is compared and packed in pieces, not
  // held whole.
  uint64_t whole_data_limit = kWholeDataLimit;
};

// Packs |request|'s folder into its archive and prints the lines of the
// pack: the archive's path, then one line per entry in directory order
// ("  HHHHHHHH name", followed by "    stored" or "    kept" unless the
// entry was packed). Without a base the header words are 0 and the entries
// and their data follow in ascending hash order without gaps. With a base
// the archive keeps the base's header words, entries, directory order and
// data, gaps included; a file whose bytes differ from its entry's content
// replaces it, its new bytes placed after the base's data, and files of
// hashes the base lacks are added. Every refusal prints one failure line
// and leaves no archive: the new archive is written beside the name and
// renamed over it only when complete.
void PackArchive(const TPackRequest& request);

// True when |archive|'s name asks for a VSA archive: it ends in ".vsa", in
// any letter case.
bool NamesVSA(const std::string& archive);

}  // namespace packrift

#endif  // EXTRACTOR_PACK_ARCHIVE_H_
