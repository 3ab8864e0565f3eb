// xml_harvest.h: harvesting path names from extracted location XML, and the
// directory prefix that the script harvest shares.
#ifndef EXTRACTOR_XML_HARVEST_H_
#define EXTRACTOR_XML_HARVEST_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "extractor/candidate_list.h"
#include "extractor/graphics_locations.h"

namespace packrift {

// The directory that holds |path|, relative to the directory |base| (the
// current directory when empty): each directory name followed by "/", empty
// for a file in |base| itself, ".." for a level above it. Backslashes come
// back as "/".
std::string GetDirectoryPrefix(const std::string& path, const std::string& base = std::string());

// The candidate path names that the elements of the XML file |name| below
// the directory |root| (the current directory when empty) refer to, as
// paths relative to |root|, where an extraction writes its files. Empty when
// the file cannot be read or holds no element. Prints nothing. The graphics
// location comes from |locations| (which must serve the same |root|) when
// given, else from the location file itself.
CandidateList HarvestXmlNames(const std::string& name, const std::string& root = std::string(),
                              GraphicsLocations* locations = nullptr);

// The same harvest of the XML file |name| whose |size| bytes at |data| are
// at hand (just written by the caller): nothing is read but its location
// file.
CandidateList HarvestXmlBytes(const std::string& name, const uint8_t* data, size_t size,
                              const std::string& root, GraphicsLocations* locations);

}  // namespace packrift

#endif  // EXTRACTOR_XML_HARVEST_H_
