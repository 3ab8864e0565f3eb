// graphics_locations.h: the graphics locations that one run has read from
// location files, so that each location file is read once.
#ifndef EXTRACTOR_GRAPHICS_LOCATIONS_H_
#define EXTRACTOR_GRAPHICS_LOCATIONS_H_

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

namespace packrift {

// Every harvested XML and script file asks for the graphics location of its
// location file, and an archive holds hundreds of files beside one location
// file. The answer, empty ones included, is kept per location file until the
// run writes that file. Paths are compared as the files they name: resolved
// against the current directory (which a run never changes), "\" read as
// "/", runs of separators as one, and A-Z folded where file names ignore
// letter case.
class GraphicsLocations {
 public:
  // |unkept_path| names a file that the run writes throughout (the names
  // output); a location file of that name is read every time. Empty when
  // there is none. The harvested files lie below |root| (the current
  // directory when empty).
  explicit GraphicsLocations(const std::string& unkept_path,
                             const std::string& root = std::string());

  // What FindGraphicsLocation(name, root) gives, read at most once per
  // location file between writes of it.
  std::string Find(const std::string& name);

  // Forgets what was read from the file |path|, which the run is about to
  // write. Cheap while nothing is kept.
  void Forget(const std::string& path);

  // Calls |hook| before each read of a location file: a file that the run
  // writes on another thread may be read through a link, and must then
  // hold what it would hold had it been written in turn.
  void SetBeforeRead(std::function<void()> hook) { before_read_ = std::move(hook); }

 private:
  std::string Key(const std::string& path) const;

  std::string current_directory_;
  std::string root_;
  std::string unkept_key_;
  std::unordered_map<std::string, std::string> known_;  // By location file key.
  std::function<void()> before_read_;
};

}  // namespace packrift

#endif  // EXTRACTOR_GRAPHICS_LOCATIONS_H_
