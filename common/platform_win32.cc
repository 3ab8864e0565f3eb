// platform_win32.cc: the Win32 backend of platform.h.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/platform.h"

namespace platform {

const bool kColonIsDriveSeparator = true;
const bool kFileNamesIgnoreCase = true;
const std::string_view kLineEnd = "\r\n";
const size_t kMaxPathLength = MAX_PATH - 1;
const bool kDeviceNamesReserved = true;

namespace {

// Largest request handed to one ReadFile or WriteFile call. A DWORD could
// take more, but reads of many megabytes at once fail on some network file
// systems (ERROR_NO_SYSTEM_RESOURCES); a loop of large chunks costs nothing.
constexpr size_t kFileChunk = 32u << 20;

// Consoles before Windows 8 refuse single writes much beyond this size
// (ERROR_NOT_ENOUGH_MEMORY), so standard streams are written in pieces.
constexpr size_t kStandardChunk = 16u << 10;

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

DWORD ChunkSize(size_t size, size_t limit) {
  return static_cast<DWORD>(size < limit ? size : limit);
}

bool WriteAll(HANDLE handle, const void* data, size_t size, size_t chunk) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(handle, p, ChunkSize(size, chunk), &written, nullptr) || written == 0) {
      return false;
    }
    p += written;
    size -= written;
  }
  return true;
}

bool WriteStandard(DWORD which, const void* data, size_t size) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  return WriteAll(handle, data, size, kStandardChunk);
}

// Calls |fill|(size, buffer), which returns the length written or, when the
// buffer is too small, the size needed with its NUL; the text on success,
// empty when the call fails.
template <typename Fill>
std::string GrowingText(Fill fill) {
  std::string text(MAX_PATH, '\0');
  for (;;) {
    DWORD n = fill(static_cast<DWORD>(text.size()), text.data());
    if (n == 0) return std::string();
    if (n < text.size()) {
      text.resize(n);
      return text;
    }
    text.resize(n);
  }
}

// The text of the string value |name| in |block|, up to its first NUL;
// false when the record lacks the value.
bool QueryString(const void* block, const std::string& name, std::string* value) {
  void* text = nullptr;
  UINT length = 0;
  if (!::VerQueryValueA(block, name.c_str(), &text, &length) || text == nullptr) return false;
  const char* chars = static_cast<const char*>(text);
  value->assign(chars, ::strnlen(chars, length));
  return true;
}

// Reads the values from a version record already loaded into |block|.
void ReadValues(const void* block, std::string* internal_name, std::string* file_version) {
  void* table = nullptr;
  UINT length = 0;
  if (!::VerQueryValueA(block, "\\VarFileInfo\\Translation", &table, &length) || table == nullptr ||
      length < 2 * sizeof(WORD)) {
    return;
  }
  // The first entry: a language and a code page, one WORD each.
  WORD entry[2];
  std::memcpy(entry, table, sizeof(entry));
  char prefix[32];
  std::snprintf(prefix, sizeof(prefix), "\\StringFileInfo\\%04X%04X\\", entry[0], entry[1]);
  QueryString(block, std::string(prefix) + "InternalName", internal_name);
  QueryString(block, std::string(prefix) + "FileVersion", file_version);
}

DWORD OutputAccessRights(OutputAccess access) {
  return access == OutputAccess::kWriteOnly ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
}

// Opens what |path| leads to without asking for any access, which works on
// directories and on files that others hold open; the handle answers
// questions about the file only.
HANDLE OpenForQuery(const std::string& path) {
  return ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity identity;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return identity;
}

// A final path as the system gives it, "\\?\C:\dir" or "\\?\UNC\server\share",
// in the form that every other routine takes: "C:\dir", "\\server\share".
std::string WithoutLongPathPrefix(const std::string& path) {
  // Appended rather than joined with operator+, which GCC's -Wrestrict
  // misreads here.
  if (path.compare(0, 8, "\\\\?\\UNC\\") == 0) return std::string("\\").append(path, 7);
  if (path.compare(0, 4, "\\\\?\\") == 0) return path.substr(4);
  return path;
}

// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it leads
// to, so that it can be told apart and is never written through.
HANDLE OpenOutputHandle(const std::string& path, OutputAccess access, DWORD disposition) {
  return ::CreateFileA(path.c_str(), OutputAccessRights(access), FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

std::string FinalPath(HANDLE handle) {
  return WithoutLongPathPrefix(GrowingText([handle](DWORD size, char* buffer) {
    return ::GetFinalPathNameByHandleA(handle, buffer, size, FILE_NAME_NORMALIZED);
  }));
}

// RealPath of |directory|, the directory of an output file, kept for the
// thread's later files there: an extraction writes thousands of files into
// a few hundred directories, and a run takes its output directories, once
// looked at, to stay as they are (see DirectoryCache). Should one change all
// the same, a file reached through it shows a final path elsewhere and is
// refused. A directory whose real path is not known is asked again.
std::string DirectoryRealPath(const std::string& directory) {
  thread_local std::unordered_map<std::string, std::string> known;
  // Kept by full path, which holds whatever the current directory is.
  std::string full = FullPathName(directory);
  if (full.empty()) return RealPath(directory);
  auto found = known.find(full);
  if (found != known.end()) return found->second;
  std::string real = RealPath(directory);
  if (!real.empty()) known.emplace(std::move(full), real);
  return real;
}

// True when the file open in |handle| is not the one that |path| names
// itself. A reparse point sets |*at_link|: the system removes such a link
// as itself. A file reached otherwise (wine follows a Unix symbolic link
// without showing a reparse point, and removing the name there removes the
// target) shows only as a final path outside the directory of |path|, and
// is left alone.
bool LeadsElsewhere(HANDLE handle, const std::string& path, bool* at_link) {
  // The attributes alone: GetFileInformationByHandle would also ask for the
  // volume, a further query per file; Status asks for it after this.
  FILE_BASIC_INFO info;
  if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof(info))) return true;
  if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    *at_link = true;
    return true;
  }
  size_t cut = path.find_last_of("\\/:");
  std::string directory = cut == std::string::npos ? "." : path.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  // Windows drops trailing dots and spaces from a name.
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  std::string expected = DirectoryRealPath(directory);
  if (expected.empty()) return true;
  if (expected.back() != '\\') expected.push_back('\\');
  return ::lstrcmpiA(FinalPath(handle).c_str(), (expected + name).c_str()) != 0;
}

}  // namespace

bool FindFiles(const std::string& pattern, std::vector<std::string>* names) {
  WIN32_FIND_DATAA data;
  HANDLE search = ::FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty result is a search that worked; anything else could not run.
    DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES;
  }
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      names->push_back(data.cFileName);
    }
  } while (::FindNextFileA(search, &data));
  ::FindClose(search);
  return true;
}

std::string ExecutablePath() {
  char buffer[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // A full buffer means the path was cut short.
  if (n == 0 || n >= MAX_PATH) return std::string();
  return std::string(buffer, n);
}

bool ReadVersionRecord(const std::string& path, std::string* internal_name,
                       std::string* file_version) {
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return false;
  // malloc, not new: a record too large for memory leaves the banner empty
  // rather than ending the program through the new handler.
  void* block = std::malloc(size);
  if (block == nullptr) return false;
  bool loaded = ::GetFileVersionInfoA(path.c_str(), 0, size, block) != 0;
  if (loaded) ReadValues(block, internal_name, file_version);
  std::free(block);
  return loaded;
}

std::string CurrentDirectory() {
  return GrowingText([](DWORD size, char* buffer) { return ::GetCurrentDirectoryA(size, buffer); });
}

std::string FullPathName(const std::string& path) {
  return GrowingText([&path](DWORD size, char* buffer) {
    return ::GetFullPathNameA(path.c_str(), size, buffer, nullptr);
  });
}

bool IsFileAt(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool MakeDirectory(const std::string& path) {
  return ::CreateDirectoryA(path.c_str(), nullptr) || IsDirectory(path);
}

bool PathIdentity(const std::string& path, FileIdentity* identity) {
  HANDLE handle = OpenForQuery(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  if (known) *identity = IdentityOf(info);
  return known;
}

bool IsDirectory(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsLink(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string RealPath(const std::string& path) {
  HANDLE handle = OpenForQuery(path);
  if (handle == INVALID_HANDLE_VALUE) return std::string();
  std::string real = FinalPath(handle);
  ::CloseHandle(handle);
  return real;
}

bool RemoveName(const std::string& path) {
  // DeleteFileA takes a file link away itself and never removes a
  // directory. A directory link is left standing: under wine,
  // RemoveDirectoryA on a Unix link removes the directory it leads to.
  return ::DeleteFileA(path.c_str()) != 0;
}

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* entries) {
  WIN32_FIND_DATAA data;
  bool ends_in_separator = !path.empty() && (path.back() == '/' || path.back() == '\\');
  std::string pattern = path + (ends_in_separator ? "*" : "\\*");
  HANDLE search = ::FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    DWORD attributes = data.dwFileAttributes;
    EntryType type = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryType::kLink
                     : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? EntryType::kDirectory
                                                                      : EntryType::kFile;
    uint64_t size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    entries->push_back({std::move(name), type, size});
  } while (::FindNextFileA(search, &data));
  bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
  ::FindClose(search);
  return complete;
}

bool RenameOver(const std::string& from, const std::string& to) {
  // Write-through: the rename is on disk when the call returns, after the
  // file's own data.
  return ::MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::string LastErrorText() {
  DWORD error = ::GetLastError();
  if (error == 0) return std::string();
  char buffer[512];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, buffer, sizeof(buffer), nullptr);
  std::string text(buffer, n);
  // The system's texts end in a full stop and CR LF.
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == '.' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

bool WriteStandardOutput(const void* data, size_t size) {
  return WriteStandard(STD_OUTPUT_HANDLE, data, size);
}

bool WriteStandardError(const void* data, size_t size) {
  return WriteStandard(STD_ERROR_HANDLE, data, size);
}

bool StandardOutputIsTerminal() {
  // A console answers GetConsoleMode; the NUL device, also a character
  // device, does not.
  HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode) != 0;
}

bool StandardOutputIdentity(FileIdentity* identity) {
  HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
      !::GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  *identity = IdentityOf(info);
  return true;
}

// Nothing to set up: see platform.h.
void PrepareProcess() {}

void ExitProcess(int code) { ::ExitProcess(static_cast<UINT>(code)); }

File::~File() { Close(); }

bool File::OpenForReading(const std::string& path) {
  Close();
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory is never opened.
  HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

// CreateFileA opens named pipes and consoles as it opens files.
bool File::OpenStreamForReading(const std::string& path) { return OpenForReading(path); }

bool File::Create(const std::string& path) {
  Close();
  // Shared for reading and writing, as every file of the run is.
  HANDLE handle =
      ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

bool File::OpenForOutput(const std::string& path, OutputAccess access, bool* at_link,
                         bool* created) {
  Close();
  *at_link = false;
  *created = false;
  // CREATE_NEW follows nothing at the name, a dangling link included; it
  // fails for any name that is taken. A device answers any disposition, so
  // only a file on disk counts as made.
  HANDLE handle = OpenOutputHandle(path, access, CREATE_NEW);
  if (handle != INVALID_HANDLE_VALUE) {
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
      ::CloseHandle(handle);
      return false;
    }
    handle_ = reinterpret_cast<intptr_t>(handle);
    *created = true;
    return true;
  }
  // A taken name is opened without creating: a name that leads nowhere must
  // not make a file where a link points.
  handle = OpenOutputHandle(path, access, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    handle = OpenOutputHandle(path, access, CREATE_NEW);
  } else if (handle != INVALID_HANDLE_VALUE && LeadsElsewhere(handle, path, at_link)) {
    ::CloseHandle(handle);
    return false;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    // A directory link at the name cannot be opened as a file.
    *at_link = IsLink(path);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

bool File::CreateNew(const std::string& path, OutputAccess access) {
  Close();
  HANDLE handle = OpenOutputHandle(path, access, CREATE_NEW);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

bool File::Status(FileStatus* status) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(AsHandle(handle_), &info)) return false;
  status->identity = IdentityOf(info);
  status->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  status->links = info.nNumberOfLinks;
  status->regular =
      ::GetFileType(AsHandle(handle_)) == FILE_TYPE_DISK &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  return true;
}

bool File::Truncate() { return Seek(0) && ::SetEndOfFile(AsHandle(handle_)) != 0; }

bool File::Read(void* out, size_t size, size_t* done) {
  char* p = static_cast<char*>(out);
  size_t total = 0;
  while (total < size) {
    DWORD n = 0;
    if (!::ReadFile(AsHandle(handle_), p + total, ChunkSize(size - total, kFileChunk), &n,
                    nullptr)) {
      *done = total;
      return false;
    }
    if (n == 0) break;
    total += n;
  }
  *done = total;
  return true;
}

bool File::ReadAt(uint64_t offset, void* out, size_t size) {
  // Each chunk names its own offset, so that reads from several threads
  // never go through the shared file position.
  char* p = static_cast<char*>(out);
  size_t total = 0;
  while (total < size) {
    uint64_t at = offset + total;
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (!::ReadFile(AsHandle(handle_), p + total, ChunkSize(size - total, kFileChunk), &n,
                    &where) ||
        n == 0) {
      return false;
    }
    total += n;
  }
  return true;
}

bool File::Seek(uint64_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return offset <= INT64_MAX &&
         ::SetFilePointerEx(AsHandle(handle_), position, nullptr, FILE_BEGIN) != 0;
}

bool File::Size(uint64_t* size) {
  LARGE_INTEGER file_size;
  if (!::GetFileSizeEx(AsHandle(handle_), &file_size)) return false;
  *size = static_cast<uint64_t>(file_size.QuadPart);
  return true;
}

bool File::Write(const void* data, size_t size) {
  return WriteAll(AsHandle(handle_), data, size, kFileChunk);
}

bool File::Close() {
  if (handle_ == kNoHandle) return true;
  BOOL closed = ::CloseHandle(AsHandle(handle_));
  handle_ = kNoHandle;
  return closed != 0;
}

bool FileView::Map(const File& file, size_t size) {
  Unmap();
  if (file.handle_ == File::kNoHandle || size == 0) return false;
  // A copy-on-write mapping: a page written is copied, the file is not
  // changed. The view keeps the mapping object alive on its own.
  HANDLE mapping =
      ::CreateFileMappingW(AsHandle(file.handle_), nullptr, PAGE_WRITECOPY, 0, 0, nullptr);
  if (mapping == nullptr) return false;
  void* address = ::MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, size);
  ::CloseHandle(mapping);
  if (address == nullptr) return false;
  address_ = address;
  size_ = size;
  return true;
}

void FileView::Unmap() {
  if (address_ != nullptr) ::UnmapViewOfFile(address_);
  address_ = nullptr;
  size_ = 0;
}

}  // namespace platform
