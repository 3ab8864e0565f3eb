// platform_posix.cc: the POSIX backend of platform.h.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/path_text.h"
#include "common/platform.h"
#include "common/version_record.h"
#include "common/wildcard_match.h"

namespace platform {

const bool kColonIsDriveSeparator = false;
const bool kFileNamesIgnoreCase = false;
const std::string_view kLineEnd = "\n";
const size_t kMaxPathLength = PATH_MAX - 1;
const bool kOpenFilesRemovable = true;
const bool kDeviceNamesReserved = false;

namespace {

// Backslashes are directory separators for the programs on every platform.
std::string NativePath(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

bool IsDirectoryPath(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity identity;
  identity.volume = static_cast<uint64_t>(st.st_dev);
  identity.index = static_cast<uint64_t>(st.st_ino);
  return identity;
}

int OutputFlags(OutputAccess access) {
  // O_NONBLOCK: a pipe or device at the name must not hang the run; the
  // caller refuses anything but a regular file, on which the flag does
  // nothing.
  return (access == OutputAccess::kWriteOnly ? O_WRONLY : O_RDWR) | O_NOFOLLOW | O_CLOEXEC |
         O_NONBLOCK;
}


// Whether the kernel resolves paths beneath a directory itself (openat2,
// Linux 5.6); cleared for good when it answers that it has no such call.
std::atomic<bool> g_beneath_in_kernel{true};

// The links that one path may pass through, as the kernel allows.
constexpr int kMaxLinks = 40;

int OpenBeneathInKernel(int base, const std::string& relative, int flags, mode_t mode) {
  struct open_how how = {};
  how.flags = static_cast<uint64_t>(flags);
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (int tries = 0; tries < 8; ++tries) {
    long fd = ::syscall(SYS_openat2, base, relative.c_str(), &how, sizeof(how));
    if (fd >= 0) return static_cast<int>(fd);
    // EAGAIN: a rename raced the resolution; it is safe to ask again.
    if (errno != EAGAIN && errno != EINTR) break;
  }
  // ENOSYS: a kernel before 5.6; EPERM: a sandbox that refuses calls it
  // does not know. Walking by segment gives the same answers either way.
  if (errno == ENOSYS || errno == EPERM) g_beneath_in_kernel = false;
  return -1;
}

Reach ReachOf(int error) {
  switch (error) {
    case EEXIST: return Reach::kTaken;
    case ENOENT: return Reach::kMissing;
    case EXDEV: return Reach::kOutside;
    default: return Reach::kBlocked;
  }
}

// The segments of |relative|, split at any of |separators|, empty ones
// dropped. A name's segments split at "/" and "\\"; a link's target, which
// the system wrote, at "/" alone.
std::deque<std::string> Segments(std::string_view relative, const char* separators = "/\\") {
  std::deque<std::string> segments;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find_first_of(separators, start);
    if (end == std::string_view::npos) end = relative.size();
    if (end > start) segments.emplace_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

// Opens the directory |relative| below |base| one segment at a time, each
// opened from the handle of the one before it without following a link; a
// link met is read and its target walked in its place, so that a link is
// followed only while it stays below |base|. Makes missing directories
// when |make|. The handle, or -1 with |*reach| set.
int WalkBeneath(int base, std::string_view relative, bool make, Reach* reach) {
  std::vector<int> held;  // The directories walked into, below |base|.
  auto top = [&] { return held.empty() ? base : held.back(); };
  auto fail = [&](Reach why) {
    for (int fd : held) ::close(fd);
    *reach = why;
    return -1;
  };
  std::deque<std::string> todo = Segments(relative);
  int links = 0;
  while (!todo.empty()) {
    std::string segment = std::move(todo.front());
    todo.pop_front();
    if (segment == ".") continue;
    if (segment == "..") {
      if (held.empty()) return fail(Reach::kOutside);
      ::close(held.back());
      held.pop_back();
      continue;
    }
    int fd = ::openat(top(), segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && make && ::mkdirat(top(), segment.c_str(), 0777) == 0) {
      fd = ::openat(top(), segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd >= 0) {
      held.push_back(fd);
      continue;
    }
    int error = errno;
    char target[PATH_MAX];
    ssize_t n = ::readlinkat(top(), segment.c_str(), target, sizeof(target));
    // No link: a file in the way, a loop, or a name taken by something that
    // is no directory while it was to be made.
    if (n < 0) return fail(ReachOf(error == ELOOP || error == EEXIST ? ENOTDIR : error));
    if (++links > kMaxLinks || static_cast<size_t>(n) >= sizeof(target)) {
      return fail(Reach::kBlocked);
    }
    if (target[0] == '/') return fail(Reach::kOutside);
    std::deque<std::string> more = Segments(std::string_view(target, static_cast<size_t>(n)), "/");
    todo.insert(todo.begin(), more.begin(), more.end());
  }
  if (held.empty()) {
    int fd = ::fcntl(base, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) *reach = Reach::kBlocked;
    return fd;
  }
  for (size_t i = 0; i + 1 < held.size(); ++i) ::close(held[i]);
  *reach = Reach::kDone;
  return held.back();
}

// Opens the directory |relative| below |base|; -1 with |*reach| set.
int OpenDirectoryBeneath(int base, std::string_view relative, bool make, Reach* reach) {
  if (g_beneath_in_kernel) {
    int fd = OpenBeneathInKernel(base, relative.empty() ? "." : NativePath(std::string(relative)),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd >= 0) {
      *reach = Reach::kDone;
      return fd;
    }
    if (g_beneath_in_kernel && !(make && errno == ENOENT)) {
      *reach = ReachOf(errno);
      return -1;
    }
  }
  return WalkBeneath(base, relative, make, reach);
}

// The last segment of |relative| and the directory before it.
void SplitLast(std::string_view relative, std::string_view* directory, std::string* name) {
  size_t cut = relative.find_last_of("/\\");
  *directory = cut == std::string_view::npos ? std::string_view() : relative.substr(0, cut);
  *name = std::string(cut == std::string_view::npos ? relative : relative.substr(cut + 1));
}

// Opens the directory that holds |relative| below |base|, and names its last
// segment; -1 with |*reach| set.
int OpenParentBeneath(int base, std::string_view relative, std::string* name, Reach* reach) {
  std::string_view directory;
  SplitLast(relative, &directory, name);
  if (name->empty() || *name == "." || *name == "..") {
    *reach = Reach::kBlocked;
    return -1;
  }
  return OpenDirectoryBeneath(base, directory, false, reach);
}

}  // namespace

void ResolveBeneathInKernel(bool in_kernel) { g_beneath_in_kernel = in_kernel; }

bool FindFiles(const std::string& pattern, std::vector<std::string>* names) {
  std::string native = NativePath(pattern);
  size_t slash = native.rfind('/');
  std::string directory = slash == std::string::npos ? "." : native.substr(0, slash + 1);
  std::string name_pattern = slash == std::string::npos ? native : native.substr(slash + 1);
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> found;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!WildcardMatch(name_pattern, name)) continue;
    // Only a directory is excluded; a link counts as what it leads to.
    if (entry->d_type == DT_DIR) continue;
    if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
        IsDirectoryPath(directory + "/" + name)) {
      continue;
    }
    found.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  names->insert(names->end(), found.begin(), found.end());
  return true;
}

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
  if (n <= 0 || static_cast<size_t>(n) >= sizeof(buffer)) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

bool ReadVersionRecord(const std::string& path, std::string* internal_name,
                       std::string* file_version) {
  // The only record a POSIX executable carries is its own, compiled in.
  std::string own = ExecutablePath();
  if (own.empty()) return false;
  char* resolved = ::realpath(NativePath(path).c_str(), nullptr);
  if (resolved == nullptr) return false;
  bool is_own = own == resolved;
  std::free(resolved);
  if (!is_own) return false;
  *internal_name = kProgramVersionRecord.internal_name;
  *file_version = kProgramVersionRecord.file_version;
  return true;
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof(buffer)) == nullptr) return std::string();
  return buffer;
}

std::string FullPathName(const std::string& path) {
  std::string native = NativePath(path);
  if (native.empty() || native[0] != '/') {
    std::string current = CurrentDirectory();
    if (current.empty()) return std::string();
    native = current + "/" + native;
  }
  return ResolveDotSegments(native);
}

bool IsFileAt(const std::string& path) {
  struct stat st;
  return ::lstat(NativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool MakeDirectory(const std::string& path) {
  std::string native = NativePath(path);
  if (::mkdir(native.c_str(), 0777) == 0) return true;
  return errno == EEXIST && IsDirectoryPath(native);
}

bool PathIdentity(const std::string& path, FileIdentity* identity) {
  struct stat st;
  if (::stat(NativePath(path).c_str(), &st) != 0) return false;
  *identity = IdentityOf(st);
  return true;
}

bool IsDirectory(const std::string& path) { return IsDirectoryPath(NativePath(path)); }

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(NativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(NativePath(path).c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string real = resolved;
  std::free(resolved);
  return real;
}

bool RemoveName(const std::string& path) {
  // unlink never follows a link and never removes a directory.
  return ::unlink(NativePath(path).c_str()) == 0;
}

namespace {

EntryType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::kFile;
  if (S_ISDIR(mode)) return EntryType::kDirectory;
  if (S_ISLNK(mode)) return EntryType::kLink;
  return EntryType::kOther;
}

// The entry |entry| of the open directory |dir|: its type as readdir tells
// it, and for a file (or where the file system tells no type) what lstat
// finds, the size included.
DirectoryEntry EntryOf(DIR* dir, const struct dirent& entry) {
  DirectoryEntry found{entry.d_name, EntryType::kOther};
  if (entry.d_type == DT_DIR) found.type = EntryType::kDirectory;
  if (entry.d_type == DT_LNK) found.type = EntryType::kLink;
  if (entry.d_type != DT_REG && entry.d_type != DT_UNKNOWN) return found;
  struct stat st;
  if (::fstatat(::dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return found;
  found.type = TypeOf(st.st_mode);
  found.size = static_cast<uint64_t>(st.st_size);
  return found;
}

}  // namespace

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* entries) {
  std::string native = NativePath(path);
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) return false;
  errno = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") entries->push_back(EntryOf(dir, *entry));
    errno = 0;
  }
  bool complete = errno == 0;
  ::closedir(dir);
  return complete;
}

bool RenameOver(const std::string& from, const std::string& to) {
  return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool WriteStandardOutput(const void* data, size_t size) { return WriteAll(1, data, size); }

bool WriteStandardError(const void* data, size_t size) { return WriteAll(2, data, size); }

bool StandardOutputIsTerminal() { return ::isatty(1) == 1; }

bool StandardOutputIdentity(FileIdentity* identity) {
  struct stat st;
  if (::fstat(1, &st) != 0) return false;
  *identity = IdentityOf(st);
  return true;
}

void ExitProcess(int code) { ::_exit(code); }

void PrepareProcess() {
  // A standard descriptor that was handed over closed would be the first
  // that the run opens, and its lines would land in that file: each is
  // opened on the null device instead, in order, so each gets its number.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null >= 0 && null != fd) ::close(null);
    }
  }
  // A closed pipe and a file-size limit then fail the write (EPIPE, EFBIG)
  // instead of killing the process.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  // Blocks below 32 MiB come from the heap, and the heap is trimmed only
  // when 256 MiB lie free at its top.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // One heap for every thread: buffers are allocated on the workers and
  // freed on the writer, and with a heap per thread each would keep its own
  // freed blocks, multiplying what the run holds by the thread count.
  ::mallopt(M_ARENA_MAX, 1);
}

File::~File() { Close(); }

bool File::OpenForReading(const std::string& path) {
  Close();
  // Without O_NONBLOCK, opening a named pipe would wait for a writer and
  // hang the run. The flag changes nothing for regular files.
  int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  return fd >= 0 && TakeForReading(fd);
}

bool File::TakeForReading(intptr_t handle) {
  int fd = static_cast<int>(handle);
  struct stat st;
  // Directories, pipes and sockets hold no file to read.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) ||
      S_ISSOCK(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // A device is read as it is meant to be read, waiting for its data.
  if (!S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle_ = fd;
  return true;
}

bool File::OpenStreamForReading(const std::string& path) {
  Close();
  int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode)) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

bool File::Create(const std::string& path) {
  Close();
  handle_ = ::open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return IsOpen();
}

bool File::CreateNew(const std::string& path, OutputAccess access) {
  Close();
  // With O_EXCL nothing at the name is followed, a dangling link included.
  int fd = ::open(NativePath(path).c_str(), OutputFlags(access) | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

Reach File::CreateBeneath(const Directory& folder, std::string_view relative,
                          OutputAccess access) {
  Close();
  int base = static_cast<int>(folder.handle_);
  // With O_EXCL nothing at the last segment is followed, a dangling link
  // included; the kernel follows the links before it only beneath |base|.
  int flags = OutputFlags(access) | O_CREAT | O_EXCL;
  int fd = -1;
  if (g_beneath_in_kernel) {
    fd = OpenBeneathInKernel(base, NativePath(std::string(relative)), flags, 0666);
    if (fd < 0 && g_beneath_in_kernel) return ReachOf(errno);
  }
  if (fd < 0) {
    std::string name;
    Reach reach = Reach::kDone;
    int parent = OpenParentBeneath(base, relative, &name, &reach);
    if (parent < 0) return reach;
    fd = ::openat(parent, name.c_str(), flags, 0666);
    int error = errno;
    ::close(parent);
    if (fd < 0) return ReachOf(error);
  }
  handle_ = fd;
  return Reach::kDone;
}

bool File::OpenEntryForReading(const Directory& folder, const std::string& name) {
  Close();
  // Without O_NONBLOCK, opening a named pipe would wait for a writer.
  int fd = ::openat(static_cast<int>(folder.handle_), name.c_str(),
                    O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  return fd >= 0 && TakeForReading(fd);
}

bool File::CreateForStream(const std::string& path) {
  Close();
  // O_NONBLOCK: a pipe without a reader fails with ENXIO instead of waiting
  // for one. Once open, writes wait as usual.
  int fd = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK,
                  0666);
  if (fd < 0) return false;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle_ = fd;
  return true;
}

bool File::Status(FileStatus* status) {
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) return false;
  status->identity = IdentityOf(st);
  status->size = static_cast<uint64_t>(st.st_size);
  status->links = static_cast<uint32_t>(st.st_nlink);
  status->regular = S_ISREG(st.st_mode);
  status->directory = S_ISDIR(st.st_mode);
  return true;
}

bool File::Read(void* out, size_t size, size_t* done) {
  char* p = static_cast<char*>(out);
  size_t total = 0;
  while (total < size) {
    ssize_t n = ::read(static_cast<int>(handle_), p + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *done = total;
      return false;
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  *done = total;
  return true;
}

bool File::ReadAt(uint64_t offset, void* out, size_t size) {
  char* p = static_cast<char*>(out);
  size_t total = 0;
  while (total < size) {
    ssize_t n = ::pread(static_cast<int>(handle_), p + total, size - total,
                        static_cast<off_t>(offset + total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    total += static_cast<size_t>(n);
  }
  return true;
}

bool File::Seek(uint64_t offset) {
  return ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool File::Size(uint64_t* size) {
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool File::Write(const void* data, size_t size) {
  return WriteAll(static_cast<int>(handle_), data, size);
}

bool File::Close() {
  if (handle_ == kNoHandle) return true;
  int result = ::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
  return result == 0;
}

Directory::~Directory() {
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
}

bool Directory::Open(const std::string& path) {
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
  std::string native = path.empty() ? "." : NativePath(path);
  int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

Reach Directory::MakeBeneath(std::string_view relative) const {
  int base = static_cast<int>(handle_);
  Reach reach = Reach::kDone;
  if (!g_beneath_in_kernel) {
    int fd = WalkBeneath(base, relative, true, &reach);
    if (fd >= 0) ::close(fd);
    return reach;
  }
  // The directory is made in its parent, which is made first when it is
  // missing too: a new directory costs the open of its parent and the
  // mkdirat, however deep it lies.
  std::string_view parent;
  std::string name;
  SplitLast(relative, &parent, &name);
  if (name.empty()) return parent.empty() ? Reach::kDone : MakeBeneath(parent);
  int fd = parent.empty() ? base : OpenDirectoryBeneath(base, parent, false, &reach);
  if (fd < 0 && reach == Reach::kMissing) {
    reach = MakeBeneath(parent);
    if (reach != Reach::kDone) return reach;
    fd = OpenDirectoryBeneath(base, parent, false, &reach);
  }
  if (fd < 0) return reach;
  // A name that is taken already is left to the open below it to judge.
  int made = ::mkdirat(fd, name.c_str(), 0777);
  int error = errno;
  if (fd != base) ::close(fd);
  return made == 0 || error == EEXIST ? Reach::kDone : ReachOf(error);
}

Reach Directory::StatusBeneath(std::string_view relative, FileStatus* status) const {
  std::string name;
  Reach reach = Reach::kDone;
  int parent = OpenParentBeneath(static_cast<int>(handle_), relative, &name, &reach);
  if (parent < 0) return reach;
  struct stat st;
  int result = ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
  int error = errno;
  ::close(parent);
  if (result != 0) return ReachOf(error);
  *status = FileStatus();
  status->identity = IdentityOf(st);
  status->size = static_cast<uint64_t>(st.st_size);
  status->links = static_cast<uint32_t>(st.st_nlink);
  status->regular = S_ISREG(st.st_mode);
  status->directory = S_ISDIR(st.st_mode);
  status->link = S_ISLNK(st.st_mode);
  return Reach::kDone;
}

Reach Directory::RemoveBeneath(std::string_view relative) const {
  std::string name;
  Reach reach = Reach::kDone;
  int parent = OpenParentBeneath(static_cast<int>(handle_), relative, &name, &reach);
  if (parent < 0) return reach;
  // unlinkat without AT_REMOVEDIR never removes a directory and never
  // follows a link.
  int result = ::unlinkat(parent, name.c_str(), 0);
  int error = errno;
  ::close(parent);
  return result == 0 ? Reach::kDone : ReachOf(error);
}

bool StandardErrorIsTerminal() { return ::isatty(2) == 1; }

void ClearLastError() { errno = 0; }

void SetLastErrorIsDirectory() { errno = EISDIR; }

std::string LastErrorText() {
  if (errno == 0) return std::string();
  char text[256];
  // The GNU strerror_r, which returns its text rather than storing it.
  return ::strerror_r(errno, text, sizeof(text));
}

bool ConsoleIsOwnWindow() { return false; }

void WaitForKey() {}

}  // namespace platform
