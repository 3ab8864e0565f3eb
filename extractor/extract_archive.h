// extract_archive.h: ExtractArchive, the per-archive handler of the walk.
#ifndef EXTRACTOR_EXTRACT_ARCHIVE_H_
#define EXTRACTOR_EXTRACT_ARCHIVE_H_

#include <string>
#include <vector>

#include "common/files.h"
#include "common/inflate_stream.h"
#include "common/platform.h"
#include "extractor/archive_header.h"
#include "extractor/entry_filter.h"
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

// What the loaders of every archive may read: the run's settings, constant
// while it lasts. The loaders get these alone, never the whole run.
struct TExtractionSettings {
  TEntryAction Action = TEntryAction::kExtract;
  bool SkipUnknown = false;
  // Only the entries whose output name it passes are extracted, listed or
  // tested; the others print nothing and read nothing. Null: every entry.
  const TEntryFilter* Only = nullptr;
  bool KeepExisting = false;  // An existing file at an output name is left alone.
  // The directory that output names (and fallback names) are resolved
  // against and confined to; empty for the current directory.
  std::string OutputRoot;
  const TNameList* Names = nullptr;  // Null when no name file was given.
  // An entry of more stored and inflated bytes than this is streamed
  // through pieces, not held whole.
  uint64_t WholeDataLimit = kWholeDataLimit;
};

// How a run's threads are shared out; the calling thread, which prints the
// lines, creates the files and harvests them, is in none of the counts.
struct TThreadShares {
  unsigned loaders = 0;       // Read and inflate the entries ahead.
  unsigned writers = 0;       // Write the files made anew (see WriteBehind).
  bool names_thread = false;  // Writes the names output (NamesOutput::WriteInBackground).
};

// The shares of |threads| threads in all, the calling one included: a list
// reads nothing beyond the directory and takes none; an extraction that
// harvests nothing gives an eighth of the others (at least one) to writing
// the files made in order; a harvest writes no file behind (it reads such
// a file back as it is written) and,
// when |names_behind| (the names output may be written in the background)
// and at least three threads are there, gives one to the names output.
TThreadShares ShareThreads(unsigned threads, TEntryAction action, bool harvest, bool names_behind);

// What every archive of one run shares, owned by the run driver: the
// settings that loaders read, and what only the calling thread touches.
struct TExtractionRun : TExtractionSettings {
  NamesOutput* Output = nullptr;           // Null unless names are generated.
  ConfinedFolder* Directories = nullptr;   // The run's own, at OutputRoot; never null.
  GraphicsLocations* Locations = nullptr;  // The run's own; null when nothing is harvested.
  // The name files and the names output file: no entry is written over
  // them, whatever name leads there.
  std::vector<platform::FileIdentity> OwnFiles;
  // Besides the calling thread; none: every entry is done on that thread.
  TThreadShares Threads;
};

// Works through every entry of the archive open in |file|, standing at its
// directory, as |run| asks: extracting or testing, it prints a progress line
// per entry and a line per failure; listing, one line per entry:
// "  KEY SIZE STORED NAME", STORED being the packed size or "-" for an entry
// stored as it is. |archive_name| is the archive's file name without
// directory. An entry whose output would be the archive itself or one of the
// run's own files gets "    error opening output file"; one whose path leads
// out of the output root through a link, "    unsafe output name".
// Extracting or testing, the run's loaders read and inflate the entries
// ahead, in directory order, in batches of neighbours, within a window of a
// few tens of MiB. The file of an entry whose output meets no other of the
// run (no other entry of that name, none below it or above it, no harvest
// reading it, no link on the way) is made, written and closed by the loader
// that holds it, and harvested there from its bytes when its location file
// is written by no entry. The calling thread prints the lines of every
// entry in directory order, and creates (its writers writing behind it)
// and harvests the files of the others, one entry at a time, so that every
// line and every file is what one thread would have made.
void ExtractArchive(platform::File* file, const std::string& archive_name,
                    const TArchiveHeader& header, const TExtractionRun& run);

}  // namespace packrift

#endif  // EXTRACTOR_EXTRACT_ARCHIVE_H_
