// extract_archive.h: ExtractArchive, the per-archive handler of the walk.
#ifndef EXTRACTOR_EXTRACT_ARCHIVE_H_
#define EXTRACTOR_EXTRACT_ARCHIVE_H_

#include <string>

#include "common/files.h"
#include "common/platform.h"
#include "extractor/archive_header.h"
#include "extractor/graphics_locations.h"
#include "extractor/name_list.h"
#include "extractor/names_output.h"

namespace packrift {

// What every archive of one run shares, owned by the run driver.
struct TExtractionRun {
  bool SkipUnknown = false;
  const TNameList* Names = nullptr;       // Null when no name file was given.
  NamesOutput* Output = nullptr;          // Null unless names are generated.
  DirectoryCache* Directories = nullptr;  // The run's own; never null.
  GraphicsLocations* Locations = nullptr;  // The run's own; null when nothing is harvested.
};

// Extracts every entry of the archive open in |file|, standing at its
// directory, printing a progress line per entry and a line per failure.
// |archive_name| is the archive's file name without directory.
void ExtractArchive(platform::File* file, const std::string& archive_name,
                    const TArchiveHeader& header, const TExtractionRun& run);

}  // namespace packrift

#endif  // EXTRACTOR_EXTRACT_ARCHIVE_H_
