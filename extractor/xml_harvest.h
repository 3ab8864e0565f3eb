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

class GraphicsLocations;

// The location file of |path|: for a path A/B/rest the file A/B/B.xml. Empty
// when the path has fewer than two "/".
std::string LocationFilePath(const std::string& path);

// The graphics location that the location file |location_file| holds: the
// value of the first "graphics-location" node of its root element
// "location". Empty when there is none or the file cannot be read.
std::string ReadGraphicsLocation(const std::string& location_file);

// The graphics location of |path| read from its location file; empty when
// the path has no location file.
std::string FindGraphicsLocation(const std::string& path);

// The candidate path names that the elements of the XML file at |path| refer
// to. Empty when the file cannot be read or holds no element. Prints nothing.
// The graphics location comes from |locations| when given, else from the
// location file itself.
CandidateList HarvestXmlNames(const std::string& path, GraphicsLocations* locations = nullptr);

}  // namespace packrift

#endif  // EXTRACTOR_XML_HARVEST_H_
