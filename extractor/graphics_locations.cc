// graphics_locations.cc: the run's graphics locations, kept per location file.
#include "extractor/graphics_locations.h"

#include "common/path_text.h"
#include "common/platform.h"
#include "common/text.h"
#include "extractor/xml_harvest.h"

namespace packrift {

// Key reads current_directory_, so the unkept key can be computed only after the initializers have
// run.
GraphicsLocations::GraphicsLocations(const std::string& unkept_path, const std::string& root)
    : current_directory_(platform::CurrentDirectory()), root_(root) {
  if (!unkept_path.empty()) unkept_key_ = Key(unkept_path);
}

// With the current directory "/w", "x//A.xml" becomes "/w/x/A.xml", lower-cased where file names
// ignore case. If the current directory is unknown, a relative path stays relative.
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

std::string GraphicsLocations::Find(const std::string& name) {
  std::string location_file = LocationFilePath(name);
  if (location_file.empty()) return std::string();
  std::string file = JoinPath(root_, location_file);
  std::string key = Key(file);
  // The unkept file skips both the lookup and the store below, because its content may change
  // without a call to Forget.
  if (key != unkept_key_) {
    auto found = known_.find(key);
    if (found != known_.end()) return found->second;
  }
  // Runs only when a read follows, so an answer already kept costs no wait.
  if (before_read_) before_read_();
  std::string location = ReadGraphicsLocation(file);
  if (key == unkept_key_) return location;
  return known_.emplace(std::move(key), std::move(location)).first->second;
}

void GraphicsLocations::Forget(const std::string& path) {
  // Goes through the same Key as Find, so another spelling of the path still removes the entry.
  if (!known_.empty()) known_.erase(Key(path));
}

}  // namespace packrift
