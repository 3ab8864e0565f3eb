// platform_posix.cc: the POSIX backend of platform.h.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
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

}  // namespace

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

std::string LastErrorText() { return errno == 0 ? std::string() : std::strerror(errno); }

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
  if (fd < 0) return false;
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

bool File::OpenForOutput(const std::string& path, OutputAccess access, bool* at_link,
                         bool* created) {
  Close();
  *at_link = false;
  // With O_EXCL nothing at the name is followed; a taken name is opened below.
  int fd = ::open(NativePath(path).c_str(), OutputFlags(access) | O_CREAT | O_EXCL, 0666);
  *created = fd >= 0;
  if (*created) {
    handle_ = fd;
    return true;
  }
  fd = ::open(NativePath(path).c_str(), OutputFlags(access) | O_CREAT, 0666);
  if (fd < 0) {
    // O_NOFOLLOW refuses a link at the name with ELOOP; check that it is
    // one, as a loop among the directories gives ELOOP too.
    *at_link = errno == ELOOP && IsLink(path);
    return false;
  }
  handle_ = fd;
  return true;
}

bool File::CreateNew(const std::string& path, OutputAccess access) {
  Close();
  // With O_EXCL nothing at the name is followed, a dangling link included.
  int fd = ::open(NativePath(path).c_str(), OutputFlags(access) | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return false;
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
  return true;
}

bool File::Truncate() { return ::ftruncate(static_cast<int>(handle_), 0) == 0 && Seek(0); }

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

bool FileView::Map(const File& file, size_t size) {
  Unmap();
  if (file.handle_ == File::kNoHandle || size == 0) return false;
  // Mapped for reading with its pages filled in at once (where the system
  // can), then made writable: a page is copied only when it is written.
  int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
  flags |= MAP_POPULATE;
#endif
  void* address = ::mmap(nullptr, size, PROT_READ, flags, static_cast<int>(file.handle_), 0);
  if (address == MAP_FAILED) return false;
  if (::mprotect(address, size, PROT_READ | PROT_WRITE) != 0) {
    ::munmap(address, size);
    return false;
  }
  address_ = address;
  size_ = size;
  return true;
}

void FileView::Unmap() {
  if (address_ != nullptr) ::munmap(address_, size_);
  address_ = nullptr;
  size_ = 0;
}

}  // namespace platform
