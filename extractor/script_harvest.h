// script_harvest.h: harvesting path names from the strings of extracted
// script files.
#ifndef EXTRACTOR_SCRIPT_HARVEST_H_
#define EXTRACTOR_SCRIPT_HARVEST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extractor/candidate_list.h"
#include "extractor/graphics_locations.h"

namespace packrift {

// The candidate path names built from every string record of the script
// file |name| below the directory |root| (the current directory when empty),
// as paths relative to |root|. Prints a warning line with the script's path
// (or, when |warning| is given, stores it there for the caller to print) and
// returns an empty list when the file cannot be opened or read. The
// graphics location comes from |locations| (which must serve the same |root|)
// when given, else from the location file itself.
CandidateList HarvestScriptNames(const std::string& name, const std::string& root = std::string(),
                                 GraphicsLocations* locations = nullptr,
                                 std::string* warning = nullptr);

// The same harvest of the script file |name| whose |size| bytes at |data|
// are at hand (just written by the caller): nothing is read but its
// location file, and nothing can fail.
CandidateList HarvestScriptBytes(const std::string& name, const uint8_t* data, size_t size,
                                 const std::string& root, GraphicsLocations* locations);

// The parts below are the harvest's own, declared here for its tests.

// The locations whose animation names a script in a globals directory may
// refer to, in the order their candidates are added (alphabetical).
inline constexpr size_t kLocationTableSize = 70;
extern const char* const kLocationTable[kLocationTableSize];

// Adds to |list| the candidates for |text|, one string harvested from a
// script whose directory prefix is |prefix| and whose graphics location is
// |location| (empty when it has none).
void AddScriptCandidates(std::string_view text, std::string_view prefix, std::string_view location,
                         CandidateList* list);

}  // namespace packrift

#endif  // EXTRACTOR_SCRIPT_HARVEST_H_
