// extract_archive.h: ExtractArchive, the per-archive handler of the walk.
#ifndef EXTRACTOR_EXTRACT_ARCHIVE_H_
#define EXTRACTOR_EXTRACT_ARCHIVE_H_

#include <string>
#include <vector>

#include "common/files.h"
#include "common/platform.h"
#include "extractor/archive_header.h"
#include "extractor/graphics_locations.h"
#include "extractor/name_list.h"
#include "extractor/names_output.h"

namespace packrift {

// What a run does with each entry of an archive.
enum class TEntryAction {
  kExtract,  // Read, inflate, write (and harvest) it.
  kList,     // Print its line of the list; read nothing beyond the directory.
  kTest,     // Read and inflate it as an extraction would; write nothing.
};

// What every archive of one run shares, owned by the run driver.
struct TExtractionRun {
  TEntryAction Action = TEntryAction::kExtract;
  bool SkipUnknown = false;
  bool KeepExisting = false;  // An existing file at an output name is left alone.
  // The directory that output names (and fallback names) are resolved
  // against and confined to; empty for the current directory.
  std::string OutputRoot;
  const TNameList* Names = nullptr;        // Null when no name file was given.
  NamesOutput* Output = nullptr;           // Null unless names are generated.
  ConfinedFolder* Directories = nullptr;   // The run's own, at OutputRoot; never null.
  GraphicsLocations* Locations = nullptr;  // The run's own; null when nothing is harvested.
  // The name files and the names output file: no entry is written over
  // them, whatever name leads there.
  std::vector<platform::FileIdentity> OwnFiles;
  // Threads that read and inflate entries ahead of the one being written;
  // 0: every entry is done on the calling thread.
  unsigned Workers = 0;
};

// Works through every entry of the archive open in |file|, standing at its
// directory, as |run| asks: extracting or testing, it prints a progress line
// per entry and a line per failure; listing, one line per entry:
// "  KEY SIZE STORED NAME", STORED being the packed size or "-" for an entry
// stored as it is. |archive_name| is the archive's file name without
// directory. An entry whose output would be the archive itself or one of the
// run's own files gets "    error opening output file"; one whose path leads
// out of the output root through a link, "    unsafe output name".
// Extracting or testing, the run's workers read and inflate the entries
// ahead, in directory order, within a window of a few tens of MiB; the
// calling thread prints the lines, writes the files and harvests them one
// entry at a time in directory order, so that every line and every file is
// what one thread would have made.
void ExtractArchive(platform::File* file, const std::string& archive_name,
                    const TArchiveHeader& header, const TExtractionRun& run);

}  // namespace packrift

#endif  // EXTRACTOR_EXTRACT_ARCHIVE_H_
