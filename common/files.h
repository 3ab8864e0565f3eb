// files.h: opening, reading and creating the binary files of both programs.
#ifndef COMMON_FILES_H_
#define COMMON_FILES_H_

#include <span>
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
//
// The cache also keeps the run's output inside its base directory: the
// current directory, or the directory |base| names.
class DirectoryCache {
 public:
  // |base| is the directory under which the run writes, as a path prefix
  // that ends in a separator ("out/"); empty for the current directory.
  explicit DirectoryCache(std::string base = std::string());

  // True when the file |path| (a relative path with no ".." segment,
  // beginning with the base) stays inside the base once links are followed:
  // every directory along it below the base that exists already is a
  // directory, or a link whose real path lies inside the base's real path.
  // A user's own "graphics -> graphics-hd" inside passes, "out -> ../x" and
  // a dangling link do not. Directories still missing are made inside by
  // MakeDirectories, so they pass too. Each directory is looked at once per
  // run; the answer is kept.
  bool Confines(std::string_view path);

  // Makes every directory along |directory| (which ends in a separator),
  // outermost first. Failures are not reported: they show when a file is
  // created in the directory. Only directories made or found are kept.
  void MakeDirectories(std::string_view directory);

 private:
  // Whether the existing |prefix| leads to a place inside the base.
  bool LeadsInside(const std::string& prefix);

  std::string base_;
  std::string real_base_;  // Asked for when the first link is met.
  std::unordered_set<std::string> known_;
  std::unordered_set<std::string> outside_;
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
// along it, outermost first, through |directories|; the file is opened as
// OpenOutputFile opens it, never writing one of |keep|. Returns true when
// |file| is open. A directory that could not be made shows as a failure to
// create the file.
bool CreateForWriting(platform::File* file, const std::string& path, DirectoryCache* directories,
                      std::span<const platform::FileIdentity> keep = {});

// CreateForWriting for a name that nothing stands at yet: makes the
// directories along |path| as CreateForWriting does, then creates the file
// only when the name is free. False when anything stands at the name (a
// file, a directory, a link) or the file cannot be made; the name is then
// as it was, and CreateForWriting makes or refuses it as usual. A file made
// here is new, so that no other handle of the run is open on it.
bool CreateNewForWriting(platform::File* file, const std::string& path,
                         DirectoryCache* directories);

// Opens the output file |path| with |access|, making no directories, so that
// writing it never reaches anything but a file of its own at that name:
// - a symbolic link at |path| (dangling or not; on Windows any reparse
//   point) is removed and a new regular file made in its place, so the
//   link's target is never opened;
// - an existing file with more than one name (hard links) is removed and
//   made anew, so that its other names keep their content;
// - an existing file with one name is truncated in place, as other
//   processes may hold it open.
// Returns false, changing nothing, when the existing file is one of |keep|
// (by identity, whatever path leads to it) or not a regular file, or when
// the system refuses.
bool OpenOutputFile(platform::File* file, const std::string& path, platform::OutputAccess access,
                    std::span<const platform::FileIdentity> keep);

// Makes the output folder |directory| of a run (as typed after "/outdir="),
// and every folder along it, through |directories|. True when a directory,
// or a link to one, stands there afterwards, made now or found; false when
// something else stands in the way or the system refuses, so that the run
// can say so once instead of failing every file.
bool MakeOutputFolder(const std::string& directory, DirectoryCache* directories);

#endif  // COMMON_FILES_H_
