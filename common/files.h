// files.h: opening, reading and creating the binary files of both programs.
#ifndef COMMON_FILES_H_
#define COMMON_FILES_H_

#include <string>
#include <string_view>
#include <unordered_set>

#include "common/buffer.h"
#include "common/platform.h"

// The directories that one run has made or found, so that each is asked for
// once: an extraction writes thousands of files into a few hundred
// directories. The entries are the path prefixes that named them, relative
// ones included, so a cache is only valid for the current directory it was
// filled under; a run, which never changes directory, owns one.
class DirectoryCache {
 public:
  // Makes every directory along |directory| (which ends in a separator),
  // outermost first. Failures are not reported: they show when a file is
  // created in the directory. Only directories made or found are kept.
  void MakeDirectories(std::string_view directory);

 private:
  std::unordered_set<std::string> known_;
};

// Opens the existing file |path| for binary reading, read access only.
// Returns true when |file| is open, standing at position 0.
bool OpenForReading(platform::File* file, const std::string& path);

// Reads the open |file| from its position to its end into |bytes|: one read
// of the size the file reports, then on until nothing more arrives, so that
// a file that grew meanwhile or a file without a size is read whole. False
// when a read fails; the caller reports. Memory that cannot be had ends the
// program through Fatal, as for any allocation outside the entry and
// texture buffers.
bool ReadWholeFile(platform::File* file, TBuffer* bytes);

// Creates |path| for binary writing, first creating every missing directory
// along it, outermost first, through |directories|; an existing file is
// replaced by an empty one. Returns true when |file| is open. A directory
// that could not be made shows as a failure to create the file.
bool CreateForWriting(platform::File* file, const std::string& path, DirectoryCache* directories);

#endif  // COMMON_FILES_H_
