// platform.h: the operating-system services of the common frame.
//
// Two backends define everything declared here: platform_posix.cc and
// platform_win32.cc. The build compiles exactly one of them; nothing else in
// the project includes a system header of either platform or tests which one
// it runs on. Paths are 8-bit text. On POSIX a backslash in a path handed to
// these routines is read as a directory separator, as it is on Windows.
#ifndef COMMON_PLATFORM_H_
#define COMMON_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// True when a colon ends a drive name ("C:"), so that it counts as a
// directory separator in a pattern and makes a path absolute.
extern const bool kColonIsDriveSeparator;

// True when the file system compares directory names without regard to case.
extern const bool kFileNamesIgnoreCase;

// The line end of the platform's text: LF on POSIX, CR LF on Windows. Every
// console line and every line of a text file that the programs write ends
// in it; text they read may use either.
extern const std::string_view kLineEnd;

// The longest path, in bytes, that the file system takes; a longer one is
// refused before the system is asked.
extern const size_t kMaxPathLength;

// True where some file names stand for devices wherever they appear (CON,
// NUL, COM1 and the like on Windows), so that writing to such a name reaches
// a device instead of making a file.
extern const bool kDeviceNamesReserved;

// What tells files apart, whatever path leads to them: the device and inode
// number on POSIX, the volume serial number and file index on Windows. Two
// open files are one file when their identities are equal.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;

  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
};

// What an open file is, as the system tells it.
struct FileStatus {
  FileIdentity identity;
  uint64_t size = 0;
  uint32_t links = 0;    // The names (hard links) that the file has.
  bool regular = false;  // A plain file: no directory, device or pipe.
};

// How an output file is opened: for writing only, or for reading as well.
enum class OutputAccess { kWriteOnly, kReadWrite };

// Appends to |names| the names (without directory) of the files that match
// |pattern|, directories excluded, in the order the platform delivers them.
// Returns false when nothing can be searched (for instance, the directory
// does not exist); |names| may then be empty as well.
bool FindFiles(const std::string& pattern, std::vector<std::string>* names);

// The path of the running program's executable file; empty when unknown.
std::string ExecutablePath();

// InternalName and FileVersion of the version record of the file at |path|.
// Each is left empty when the record lacks it. Returns false when the file
// has no version record at all.
bool ReadVersionRecord(const std::string& path, std::string* internal_name,
                       std::string* file_version);

// The current working directory, as an absolute path; empty on failure.
std::string CurrentDirectory();

// |path| made absolute against the current directory, with "." and ".."
// segments resolved; both "/" and "\" count as separators. Empty on failure.
std::string FullPathName(const std::string& path);

// True when something other than a directory stands at |path|: a file, a
// device, or a link of any kind, which is not followed (on Windows a link to
// a directory counts as a directory).
bool IsFileAt(const std::string& path);

// Creates the directory |path|. True when it was created or a directory of
// that name exists already.
bool MakeDirectory(const std::string& path);

// Stores in |*identity| the identity of the file that |path| leads to,
// following links. False when nothing can be opened or asked there.
bool PathIdentity(const std::string& path, FileIdentity* identity);

// True when |path| leads to a directory.
bool IsDirectory(const std::string& path);

// True when |path| itself is a symbolic link (on Windows: any reparse point,
// junctions included), whatever it leads to or whether it leads anywhere.
bool IsLink(const std::string& path);

// |path| made absolute with every link along it resolved, as the system
// finds it now; empty when it cannot be resolved (a part is missing, a link
// dangles).
std::string RealPath(const std::string& path);

// Removes the name |path| of a file or link: a link is removed itself,
// never what it leads to. A directory is never removed; a link to one is
// removed on POSIX only. False when nothing was removed.
bool RemoveName(const std::string& path);

// What a directory listing tells of an entry, links not followed.
enum class EntryType { kFile, kDirectory, kLink, kOther };

struct DirectoryEntry {
  std::string name;  // Without directory.
  EntryType type;
  uint64_t size = 0;  // The length of a kFile, as listed.
};

// Appends to |entries| the entries of the directory |path|, "." and ".."
// left out, in the order the platform delivers them. A symbolic link (on
// Windows any reparse point, junctions included) is kLink whatever it leads
// to; kOther is a device, pipe or socket. False when the directory cannot be
// listed. Costs one status query per file on POSIX, none on Windows.
bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* entries);

// Gives the file |from| the name |to| in one step, replacing a file that
// stands at |to|; the two are in one directory. False, nothing changed, when
// the system refuses.
bool RenameOver(const std::string& from, const std::string& to);

// The system's reason for the last failed call on this thread, as a short
// text ("No such file or directory"); empty when it has none.
std::string LastErrorText();

// Writes all |size| bytes to standard output or standard error. False when
// the stream cannot take them.
bool WriteStandardOutput(const void* data, size_t size);
bool WriteStandardError(const void* data, size_t size);

// True when standard output is a terminal (a console window on Windows),
// where a person reads the lines as they come; false when it is a file, a
// pipe or closed.
bool StandardOutputIsTerminal();

// Stores in |*identity| the identity of the file that standard output
// writes to; false when it has none to tell (closed, or no file).
bool StandardOutputIdentity(FileIdentity* identity);

// Ends the process at once with |code|, without running destructors.
[[noreturn]] void ExitProcess(int code);

// Sets the process up for a run; each program calls it first, before
// anything is printed or allocated.
// - POSIX: a closed pipe on standard output shows as a failed write (which
//   ends the run through Fatal, with a line on standard error), not as a
//   SIGPIPE that kills the process without a word; a write beyond the
//   process's file-size limit fails like any other write, not by SIGXFSZ;
//   and the heap keeps freed blocks of up to 32 MiB for reuse instead of
//   handing them back to the system, so that the per-file buffers of a run
//   do not cost fresh, zero-filled pages for every file; every thread
//   shares that one heap.
// - Win32: nothing. WriteFile reports a closed pipe as a failure already, and
//   the process heap reuses freed blocks on its own.
void PrepareProcess();

// One open binary file. The handle is opaque so that this header needs no
// system header; only the backend knows what it holds.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing regular file for reading; other processes may read it
  // but not write it. A directory is never opened. The file stands at 0.
  bool OpenForReading(const std::string& path);

  // Opens |path| for reading to its end, as OpenForReading does, except that
  // a pipe is opened too (a named one, or one that a shell hands over as
  // /dev/fd/N), waiting for its writer: for files that are read once from
  // start to end, such as name files. A directory is never opened.
  bool OpenStreamForReading(const std::string& path);

  // Creates |path| for reading and writing, replacing an existing file with
  // an empty one; other processes may read and write it meanwhile. Makes no
  // directories. Links at |path| are followed.
  bool Create(const std::string& path);

  // Opens |path| with |access|, creating an empty file when the name is
  // free, without truncating a file that is there. A symbolic link at |path|
  // (on Windows: any reparse point) is never followed: the open fails then
  // and sets |*at_link|, which is false after every other outcome. Links in
  // the directories along |path| are followed. Other processes may read and
  // write the file meanwhile. Makes no directories. |*created| is true when
  // this call made the file: a new, empty regular file with one name, which
  // needs no further look (the name is tried as new first, so that the usual
  // output file costs one open).
  bool OpenForOutput(const std::string& path, OutputAccess access, bool* at_link, bool* created);

  // Creates |path| as a new, empty file with |access|. Fails when anything
  // stands at that name already, a dangling link included: nothing at the
  // name is followed or replaced.
  bool CreateNew(const std::string& path, OutputAccess access);

  // What the open file is. False when the system cannot tell.
  bool Status(FileStatus* status);

  // Cuts the open file to 0 bytes and moves the position to its start.
  bool Truncate();

  bool IsOpen() const { return handle_ != kNoHandle; }

  // Reads up to |size| bytes at the current position into |out| and stores
  // the count that arrived in |*done|; stops early only at the end of the
  // file. False when the system reports a failure.
  bool Read(void* out, size_t size, size_t* done);

  // Reads exactly |size| bytes at |offset|. False on a failure or when fewer
  // bytes arrive. The position afterwards is the backend's: callers that mix
  // ReadAt with Read call Seek first. Several threads may call ReadAt on one
  // file at once (and nothing else meanwhile).
  bool ReadAt(uint64_t offset, void* out, size_t size);

  // Moves the position to |offset| from the start of the file.
  bool Seek(uint64_t offset);

  // The size of the open file in bytes; false when it cannot be told.
  bool Size(uint64_t* size);

  // Writes all |size| bytes at the current position. False on a failure or
  // a short write.
  bool Write(const void* data, size_t size);

  // Closes the file; harmless when it is not open. False when the system
  // reports that buffered data could not be stored.
  bool Close();

 private:
  friend class FileView;
  static constexpr intptr_t kNoHandle = -1;
  intptr_t handle_ = kNoHandle;
};

// A private view of the start of an open regular file, mapped into memory
// instead of read: the pages of the system's file cache are used as they
// are, without copying them or filling fresh ones. A write to the view
// changes the view alone (each page written is copied then), never the
// file. The view outlives the file's handle. As with any mapping, the file
// must not be cut shorter by another process while the view is in use.
class FileView {
 public:
  FileView() = default;
  ~FileView() { Unmap(); }
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;
  FileView(FileView&& other) noexcept { Swap(other); }
  FileView& operator=(FileView&& other) noexcept {
    if (this != &other) {
      Unmap();
      Swap(other);
    }
    return *this;
  }

  // Maps the first |size| bytes of |file|, which holds at least that many;
  // |size| is not 0. False, the view left empty, when the system does not
  // map it (a pipe, too little address space); the caller reads the file
  // instead.
  bool Map(const File& file, size_t size);

  uint8_t* data() const { return static_cast<uint8_t*>(address_); }
  size_t size() const { return size_; }

 private:
  void Swap(FileView& other) {
    std::swap(address_, other.address_);
    std::swap(size_, other.size_);
  }
  void Unmap();

  void* address_ = nullptr;
  size_t size_ = 0;
};

}  // namespace platform

#endif  // COMMON_PLATFORM_H_
