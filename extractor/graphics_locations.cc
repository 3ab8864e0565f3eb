// graphics_locations.cc: reading the graphics location of a location file,
// and the run's graphics locations, kept per location file.
#include "extractor/graphics_locations.h"

#include "common/path_text.h"
#include "common/platform.h"
#include "common/text.h"
#include "xml/native_xml.h"

namespace packrift {

// Takes the first two directories and repeats the second as the file name: "units/tank/mesh/a.dds"
// gives "units/tank/tank.xml". A name with fewer than two slashes has no location file and gives
// an empty string.
std::string LocationFilePath(const std::string& name) {
  size_t first = name.find('/');
  if (first == std::string::npos) return std::string();
  size_t second = name.find('/', first + 1);
  if (second == std::string::npos) return std::string();
  return name.substr(0, second + 1) + name.substr(first + 1, second - first - 1) + ".xml";
}

// An unloadable file, another root element and a missing graphics-location node all give an empty
// string; of several such nodes the first wins.
std::string ReadGraphicsLocation(const std::string& location_file) {
  TNativeXml document;
  if (!document.LoadFromFile(location_file)) return std::string();
  const TXmlNode* location = document.Root();
  if (location == nullptr || location->Name() != "location") return std::string();
  for (const TXmlNode* node : location->Nodes()) {
    if (node->Name() == "graphics-location") return std::string(node->Value());
  }
  return std::string();
}

std::string FindGraphicsLocation(const std::string& name, const std::string& root) {
  std::string location_file = LocationFilePath(name);
  return location_file.empty() ? std::string()
                               : ReadGraphicsLocation(JoinPath(root, location_file));
}

// When |locations| is given, |root| is not used: the object resolves against the root it was built
// with.
std::string GraphicsLocationOf(const std::string& name, const std::string& root,
                               GraphicsLocations* locations) {
  return locations != nullptr ? locations->Find(name) : FindGraphicsLocation(name, root);
}

// Key needs current_directory_, so the unkept path is turned into a key only in the body, once the
// members are set.
GraphicsLocations::GraphicsLocations(const std::string& unkept_path, const std::string& root)
    : current_directory_(platform::CurrentDirectory()), root_(root) {
  if (!unkept_path.empty()) unkept_key_ = Key(unkept_path);
}

// Gives the spellings of one path a single map key; it is for comparing, not for opening. With
// "/w" as current directory, "out//a.xml" becomes "/w/out/a.xml".
std::string GraphicsLocations::Key(const std::string& path) const {
  std::string full = ResolveDotSegments(
      IsAbsolutePath(path) || current_directory_.empty() ? path : current_directory_ + "/" + path);
  std::string key;
  key.reserve(full.size());
  for (char c : full) {
    if (IsPathSeparator(c)) {
      if (!key.empty() && key.back() == '/') continue;
      c = '/';
    }
    key.push_back(c);
  }
  return platform::kFileNamesIgnoreCase ? AsciiLower(key) : key;
}

// Empty results are kept too, so a location file that was missing is not tried again until Forget
// drops its key. The unkept file bypasses the map both ways and is read on every call.
std::string GraphicsLocations::Find(const std::string& name) {
  std::string location_file = LocationFilePath(name);
  if (location_file.empty()) return std::string();
  std::string file = JoinPath(root_, location_file);
  std::string key = Key(file);
  if (key != unkept_key_) {
    auto found = known_.find(key);
    if (found != known_.end()) return found->second;
  }
  // Runs just before an actual read; an answer from the map doesn't trigger it.
  if (before_read_) before_read_();
  std::string location = ReadGraphicsLocation(file);
  if (key == unkept_key_) return location;
  return known_.emplace(std::move(key), std::move(location)).first->second;
}

// Tells whether Find would read the location file of |name| anew each time.
bool GraphicsLocations::Rereads(const std::string& name) const {
  std::string location_file = LocationFilePath(name);
  return !location_file.empty() && !unkept_key_.empty() &&
         Key(JoinPath(root_, location_file)) == unkept_key_;
}

// Call it when the file at |path| changes, or Find goes on returning the old location. A relative
// |path| is taken from the current directory, not from root_.
void GraphicsLocations::Forget(const std::string& path) {
  if (!known_.empty()) known_.erase(Key(path));
}

}  // namespace packrift
