// xml_harvest.h: harvesting path names from extracted location XML, and the
// two path lookups that the script harvest shares.
#ifndef EXTRACTOR_XML_HARVEST_H_
#define EXTRACTOR_XML_HARVEST_H_

#include <string>

#include "extractor/candidate_list.h"

namespace packrift {

// The directory that holds |path|, relative to the current directory: each
// directory name followed by "/", empty for a file in the current directory,
// ".." for a level above it. Backslashes come back as "/".
std::string GetDirectoryPrefix(const std::string& path);

// The graphics location of |path| read from its location file: for a path
// A/B/rest the file A/B/B.xml, whose root element "location" holds it in its
// first "graphics-location" node. Empty when there is none, when the path
// has fewer than two "/", or when the location file cannot be read.
std::string FindGraphicsLocation(const std::string& path);

// The candidate path names that the elements of the XML file at |path| refer
// to. Empty when the file cannot be read or holds no element. Prints nothing.
CandidateList HarvestXmlNames(const std::string& path);

}  // namespace packrift

#endif  // EXTRACTOR_XML_HARVEST_H_
