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

// True when a file that another process holds open can still be removed
// and its name given to a new file (POSIX). On Windows a file opened
// without leave to delete it cannot, and its name cannot be written anew
// until it is closed.
extern const bool kOpenFilesRemovable;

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
  uint32_t links = 0;      // The names (hard links) that the file has.
  bool regular = false;    // A plain file: no directory, device or pipe.
  bool directory = false;  // A directory, or on Windows a link to one.
  bool link = false;       // A symbolic link (on Windows: a reparse point).
  // What stands at a name is reached under another name: wine shows a Unix
  // link to a file as that file, and removing the name there removes the
  // file it leads to. Never set on POSIX.
  bool elsewhere = false;
};

// How reaching a path below a directory ended.
enum class Reach {
  kDone,     // Opened, made, asked or removed.
  kTaken,    // Something stands at the name already (a file, a directory, a link).
  kMissing,  // Nothing stands at the name, or a directory along the path is missing.
  kOutside,  // A link along the path leads out of the directory, or the file
             // was reached outside it.
  kBlocked,  // Anything else: a file where a directory should be, a loop of
             // links, no permission.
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

// Writes all |size| bytes to standard output or standard error. False when
// the stream cannot take them.
bool WriteStandardOutput(const void* data, size_t size);
bool WriteStandardError(const void* data, size_t size);

// True when standard output is a terminal (a console window on Windows),
// where a person reads the lines as they come; false when it is a file, a
// pipe or closed.
bool StandardOutputIsTerminal();

// True when standard error is a terminal (a console window on Windows).
bool StandardErrorIsTerminal();

// The calling thread's last system error (errno on POSIX, GetLastError on
// Windows) as the system words it, without a final full stop: the reason of
// a failure, asked for right after the call that failed. Empty when no
// error was recorded since ClearLastError: the failure was the program's
// own refusal, not the system's.
std::string LastErrorText();

// Forgets the calling thread's last system error, before an attempt whose
// failure LastErrorText is to explain.
void ClearLastError();

// Records "a directory stands there" as the calling thread's last system
// error, for a refusal that the program makes itself on finding one.
void SetLastErrorIsDirectory();

// True when the program's console window was opened for this process alone
// (Windows: a program started by a double-click, or with a file dropped on
// it, from Explorer), so that it closes when the process ends; false when
// another process shares it (a command prompt, a script) and always on
// POSIX.
bool ConsoleIsOwnWindow();

// Waits until a key is pressed in the program's console; returns at once
// when there is none to read from.
void WaitForKey();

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
//   freed blocks of up to 32 MiB are held for reuse by heap_cache_win32.cc,
//   which every program links.
void PrepareProcess();

// A directory held open, below which output paths are reached one at a time.
// A relative path below it ("a/b/name", "/" and "\\" both separators, no "."
// or ".." segment) is resolved at the moment of each call: a link along it
// is followed only while it stays below the directory (an absolute link, or
// one that climbs above the directory, is kOutside), and a link at its last
// segment is never followed. On Linux the kernel resolves such a path with
// the directory as its root (openat2 with RESOLVE_BENEATH); where it cannot,
// the path is walked one segment at a time from the directory's handle. On
// Windows each file reached is checked by the final path that the system
// gives for it, against the directory's own.
class Directory {
 public:
  Directory() = default;
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // Opens the directory |path| (empty: the current directory), following
  // links: it is the folder the user named. False when it is no directory.
  bool Open(const std::string& path);

  bool IsOpen() const { return handle_ != kNoHandle; }

  // Makes every missing directory along |relative| below this one,
  // outermost first. kDone when each was made or found taken (by a
  // directory, or by anything else, which a file created below it then
  // meets); else how the way there was barred.
  Reach MakeBeneath(std::string_view relative) const;

  // What stands at |relative| below this one, a link at its last segment
  // not followed: kDone with |*status| filled, kMissing when nothing is
  // there (or a directory along the path is missing), kOutside, kBlocked.
  Reach StatusBeneath(std::string_view relative, FileStatus* status) const;

  // Removes the file or link at |relative| below this one (a link itself,
  // never what it leads to; never a directory, nor a name that stands
  // elsewhere). kDone when it was removed.
  Reach RemoveBeneath(std::string_view relative) const;

 private:
  friend class File;
  static constexpr intptr_t kNoHandle = -1;
  intptr_t handle_ = kNoHandle;
  std::string path_;  // Win32: the directory's full path and its final path.
  std::string real_;
};

// Tests only: |in_kernel| false makes the POSIX backend walk every path
// below a Directory one segment at a time, as it does where the kernel
// cannot resolve it; true (the start) lets the kernel where it can. Windows
// has one way only.
void ResolveBeneathInKernel(bool in_kernel);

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

  // Creates |path| as a new, empty file with |access|. Fails when anything
  // stands at that name already, a dangling link included: nothing at the
  // name is followed or replaced.
  bool CreateNew(const std::string& path, OutputAccess access);

  // Creates |relative| below |folder| (see Directory) as a new, empty
  // regular file with |access|: kDone with the file open, kTaken when
  // anything stands at the name (nothing there is followed or changed),
  // kMissing when a directory along it is missing, else kOutside or
  // kBlocked. Makes no directories. Other processes may read and write the
  // file meanwhile.
  Reach CreateBeneath(const Directory& folder, std::string_view relative, OutputAccess access);

  // Opens the existing regular file |name| in |folder| for reading, as
  // OpenForReading does, the name taken as it stands: a backslash in it
  // separates nothing, so the file opened is the directory entry |name| of
  // |folder| or none.
  bool OpenEntryForReading(const Directory& folder, const std::string& name);

  // Creates |path| for writing only, as Create does, except that a pipe or
  // device at |path| is opened for writing without waiting: a pipe with no
  // reader fails at once. For files the user names, such as the names output.
  bool CreateForStream(const std::string& path);

  // What the open file is. False when the system cannot tell.
  bool Status(FileStatus* status);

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
  // Keeps |handle|, just opened for reading, when it is a file to read.
  bool TakeForReading(intptr_t handle);

  static constexpr intptr_t kNoHandle = -1;
  intptr_t handle_ = kNoHandle;
};

}  // namespace platform

#endif  // COMMON_PLATFORM_H_
