// graphics_locations.h: the graphics location of a harvested file, read
// from its location file, and the run's cache of them, so that each
// location file is read once.
#ifndef EXTRACTOR_GRAPHICS_LOCATIONS_H_
#define EXTRACTOR_GRAPHICS_LOCATIONS_H_

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

namespace packrift {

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

// Every harvested XML and script file asks for the graphics location of its
// location file, and an archive holds hundreds of files beside one location
// file. The answer, empty ones included, is kept per location file until the
// run writes that file. Paths are compared as the files they name: resolved
// against the current directory (which a run never changes), "\" read as
// "/", runs of separators as one, and A-Z folded where file names ignore
// letter case.
// Used only by the thread that harvests.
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

  // Whether the location file of |name| is the file read every time.
  bool Rereads(const std::string& name) const;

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

// The same as FindGraphicsLocation, from |locations| (which must serve the
// same |root|) when given.
std::string GraphicsLocationOf(const std::string& name, const std::string& root,
                               GraphicsLocations* locations);

}  // namespace packrift

#endif  // EXTRACTOR_GRAPHICS_LOCATIONS_H_
