// xml_harvest.h: harvesting path names from extracted location XML, and the
// two path lookups that the script harvest shares.
#ifndef EXTRACTOR_XML_HARVEST_H_
#define EXTRACTOR_XML_HARVEST_H_

#include <string>

#include "extractor/candidate_list.h"

namespace packrift {

// The directory that holds |path|, relative to the directory |base| (the
// current directory when empty): each directory name followed by "/", empty
// for a file in |base| itself, ".." for a level above it. Backslashes come
// back as "/".
std::string GetDirectoryPrefix(const std::string& path, const std::string& base = std::string());

class GraphicsLocations;

// The location file of |name|: for a name A/B/rest the file A/B/B.xml. Empty
// when the name has fewer than two "/".
std::string LocationFilePath(const std::string& name);

// The graphics location that the location file |location_file| holds: the
// value of the first "graphics-location" node of its root element
// "location". Empty when there is none or the file cannot be read.
std::string ReadGraphicsLocation(const std::string& location_file);

// The graphics location of |name|, a path below the directory |root| (the
// current directory when empty), read from its location file below |root|;
// empty when the name has no location file.
std::string FindGraphicsLocation(const std::string& name, const std::string& root = std::string());

// The same, from |locations| (which must serve the same |root|) when given.
std::string GraphicsLocationOf(const std::string& name, const std::string& root,
                               GraphicsLocations* locations);

// The candidate path names that the elements of the XML file |name| below
// the directory |root| (the current directory when empty) refer to, as
// paths relative to |root|, where an extraction writes its files. Empty when
// the file cannot be read or holds no element. Prints nothing. The graphics
// location comes from |locations| (which must serve the same |root|) when
// given, else from the location file itself.
CandidateList HarvestXmlNames(const std::string& name, const std::string& root = std::string(),
                              GraphicsLocations* locations = nullptr);

}  // namespace packrift

#endif  // EXTRACTOR_XML_HARVEST_H_
