// files.h: opening, reading and creating the binary files of both programs.
#ifndef COMMON_FILES_H_
#define COMMON_FILES_H_

#include <atomic>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/buffer.h"
#include "common/mutex.h"
#include "common/platform.h"
#include "common/thread_annotations.h"

// The folder one run writes into, held open, through which every output
// file of the run is created: the current directory, or the directory the
// run was given. A name below it ("a/b/c.bin", relative, with no ".."
// segment) is reached at the moment its file is created: a link on the way
// is followed only while it stays inside the folder (a user's own
// "graphics -> graphics-hd" keeps working, "out -> ../x", an absolute link
// and a link swapped in by another process during the run do not), and a
// link at the name itself is never followed. Every file written is a new
// file that replaces the name, so that another process's open file, or
// another run's file, is never written into.
//
// The directories made or found are kept by name, so that each is made
// once: an extraction writes thousands of files into a few hundred
// directories. The folder is made, when missing, at the first file.
//
// Made and used by one thread, except CreateNew, which any thread may call
// at any time: the folder is opened once under open_mutex_, and the handle
// is only read after that.
class ConfinedFolder {
 public:
  // |base| is the folder's path as given ("out", "out/"); empty for the
  // current directory.
  explicit ConfinedFolder(std::string base = std::string());

  enum class Outcome {
    kCreated,  // The file is open, new and empty.
    kFree,     // (Look) Nothing keeps the name from being written.
    kKept,     // Something other than a directory stands at the name and
               // was to be kept.
    kOutside,  // The name leads out of the folder through a link.
    kFailed,   // The file cannot be made there (a file or a directory in
               // the way, one of the run's own files, no permission).
  };

  // An absolute |name|, or one with a ".." segment, is kOutside in each.

  // What creating |name| would meet, making and changing nothing: kOutside,
  // kKept when |keep_existing| and anything but a directory stands at the
  // name, else kFree.
  Outcome Look(std::string_view name, bool keep_existing);

  // Creates |name| below the folder for reading and writing, making the
  // missing directories along it. A file or a link at the name is replaced
  // (a link itself, never what it leads to; a file with other names keeps
  // them) unless it is one of |own| (by identity); a directory, a device or
  // a pipe there is kFailed; with |keep_existing| anything but a directory
  // is kKept.
  Outcome Create(platform::File* file, std::string_view name, bool keep_existing,
                 std::span<const platform::FileIdentity> own);

  // Create for a name that nothing stands at: kFailed, changing nothing,
  // when anything does (the caller then uses Create), so that a file made
  // here is one no other handle of the run is open on. Safe on any thread.
  Outcome CreateNew(platform::File* file, std::string_view name);

  // Removes the file that CreateNew made at |name|, as a run that stops
  // does with the files it made ahead of its lines. Safe on any thread.
  bool RemoveNew(std::string_view name);

  // Whether a link stands at any of |directories| (relative, as names
  // below the folder, each without a final separator, a directory listed
  // before those below it), or one of them cannot be asked. A directory
  // that is missing hides those below it, which are not asked. False when
  // the folder itself is missing.
  bool LinkAmong(const std::vector<std::string>& directories);

  // Makes the folder when it is missing; false when it is no directory.
  bool MakeFolder();

  // Makes the directories of |directory| (relative, as a name below the
  // folder, with or without a final separator) that are missing, each
  // reached as Create reaches a file's: kCreated when they all stand,
  // kOutside when one leads out, else kFailed. For outputs written by path,
  // such as Glazemill's images.
  Outcome MakeDirectories(std::string_view directory);

 private:
  // True when |name| is absolute or has a ".." segment.
  static bool ClimbsOut(std::string_view name);
  // |name| (which does not climb out) with "." segments and a final "/."
  // resolved; empty when it names no file.
  static std::string Relative(std::string_view name);

  // Opens the folder, making it first when |make| and it is missing. Safe
  // on any thread.
  bool OpenFolder(bool make = true) EXCLUDES(open_mutex_);
  // Creates |relative| below the folder, making its directories once.
  platform::Reach CreateMaking(platform::File* file, const std::string& relative);

  std::string base_;
  // Opened once, under open_mutex_; read by any thread once open_ is set.
  platform::Directory folder_;
  Mutex open_mutex_;
  std::atomic<bool> open_{false};
  bool folder_tried_ GUARDED_BY(open_mutex_) = false;
  std::unordered_set<std::string> made_;  // Directories made or found, by relative path.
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

// Opens the output file |path| with |access|, making no directories, so that
// writing it never reaches anything but a new file of its own at that name:
// a file or link at |path| is removed and a new regular file made in its
// place (a link itself, never its target; a file with other names keeps
// them and their content; a reader holding the old file keeps it whole).
// Links in the directories along |path| are followed. Returns false,
// changing nothing, when a directory, a device or a pipe stands at |path|,
// or the file there is one of |keep| (by identity, whatever path leads to
// it), or when the system refuses.
bool OpenOutputFile(platform::File* file, const std::string& path, platform::OutputAccess access,
                    std::span<const platform::FileIdentity> keep);

#endif  // COMMON_FILES_H_
