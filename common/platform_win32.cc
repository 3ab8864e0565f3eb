// platform_win32.cc: the Win32 backend of platform.h.
#include <windows.h>
// After windows.h, which they need.
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/platform.h"

// The system's own read at an offset (ntdll), which the SDK headers leave
// undeclared.
extern "C" NTSTATUS NTAPI NtReadFile(HANDLE file, HANDLE event, PVOID apc_routine,
                                     PVOID apc_context, PIO_STATUS_BLOCK io, PVOID buffer,
                                     ULONG length, PLARGE_INTEGER offset, PULONG key);

namespace platform {

const bool kColonIsDriveSeparator = true;
const bool kFileNamesIgnoreCase = true;
const std::string_view kLineEnd = "\r\n";
const size_t kMaxPathLength = MAX_PATH - 1;
const bool kOpenFilesRemovable = false;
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
// buffer is too small, the size needed; the text on success,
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
    // One more than asked for: a call that gives the size needed without
    // its NUL would be asked again and again with a buffer one too small.
    text.resize(n + 1);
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

// The final path of what |handle| is open on, in the process's code page
// as GetFinalPathNameByHandleA gives it. Asked of the wide call and
// converted here: the narrow one asks the system twice (once for the
// length), and under wine each asking is a round trip to its server and a
// walk of the path, for every file an extraction creates.
std::string FinalPath(HANDLE handle) {
  wchar_t stack[MAX_PATH + 1];
  std::wstring grown;
  wchar_t* wide = stack;
  DWORD size = MAX_PATH + 1;
  DWORD n = ::GetFinalPathNameByHandleW(handle, wide, size, FILE_NAME_NORMALIZED);
  // Too small a buffer is answered with the size needed, its NUL included.
  while (n >= size) {
    size = n + 1;
    grown.resize(size);
    wide = grown.data();
    n = ::GetFinalPathNameByHandleW(handle, wide, size, FILE_NAME_NORMALIZED);
  }
  if (n == 0) return std::string();
  int length = ::WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(n), nullptr, 0, nullptr,
                                     nullptr);
  if (length <= 0) return std::string();
  std::string path(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(n), path.data(), length, nullptr,
                        nullptr);
  return WithoutLongPathPrefix(path);
}

// True when the final path |real| is |root| or lies below it.
bool IsWithin(const std::string& real, const std::string& root) {
  if (real.size() < root.size() || ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE,
                                                    real.data(), static_cast<int>(root.size()),
                                                    root.data(), static_cast<int>(root.size())) !=
                                       CSTR_EQUAL) {
    return false;
  }
  return real.size() == root.size() || root.back() == '\\' || real[root.size()] == '\\';
}

Reach ReachOfError(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Reach::kTaken;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Reach::kMissing;
    default:
      return Reach::kBlocked;
  }
}

// |relative| below the directory whose full path is |base|.
std::string Below(const std::string& base, std::string_view relative) {
  std::string path = base;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path.push_back('\\');
  path.append(relative);
  return path;
}

// The name that |path| ends in, as Windows stores it: trailing dots and
// spaces dropped.
std::string StoredName(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name;
}

// Marks the file open in |handle| (opened with DELETE access) for deletion
// when it closes.
bool DeleteByHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof(disposition)) != 0;
}

}  // namespace

void ResolveBeneathInKernel(bool) {}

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

void PrepareProcess() {
  // A standard handle that was handed over closed is given the NUL device,
  // so that no file of the run is taken for it.
  const DWORD kStandard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD which : kStandard) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    HANDLE null = ::CreateFileA("NUL", which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    if (null != INVALID_HANDLE_VALUE) ::SetStdHandle(which, null);
  }
}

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
  status->directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

Reach File::CreateBeneath(const Directory& folder, std::string_view relative,
                          OutputAccess access) {
  Close();
  std::string path = Below(folder.path_, relative);
  // CREATE_NEW follows nothing at the name, a dangling link included. DELETE
  // access lets a file made outside be taken away again.
  HANDLE handle = ::CreateFileA(path.c_str(), OutputAccessRights(access) | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // A directory at the name refuses the creation as access denied.
    if (error == ERROR_ACCESS_DENIED && IsDirectory(path)) return Reach::kTaken;
    return ReachOfError(error);
  }
  // A device answers any name; only a file on disk counts as made. Where the
  // new file landed is told by its final path, before anything is written:
  // a directory along the path that was swapped for a link leads elsewhere.
  bool on_disk = ::GetFileType(handle) == FILE_TYPE_DISK;
  if (!on_disk || !IsWithin(FinalPath(handle), folder.real_)) {
    if (on_disk) DeleteByHandle(handle);
    ::CloseHandle(handle);
    ::SetLastError(0);  // Refused here, not by the system.
    return on_disk ? Reach::kOutside : Reach::kBlocked;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  return Reach::kDone;
}

bool File::OpenEntryForReading(const Directory& folder, const std::string& name) {
  // No Windows file name holds a separator: such a name is no entry.
  Close();
  if (name.find_first_of("\\/") != std::string::npos) return false;
  return OpenForReading(Below(folder.path_, name));
}

bool File::CreateForStream(const std::string& path) {
  Close();
  HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // A named pipe of the system has its server, the reader, once it is open.
  // A pipe that is none (wine opens a Unix FIFO as one, reader or not)
  // cannot tell, and with no reader the writes would wait for ever.
  DWORD flags = 0;
  if (::GetFileType(handle) == FILE_TYPE_PIPE &&
      !::GetNamedPipeInfo(handle, &flags, nullptr, nullptr, nullptr)) {
    ::CloseHandle(handle);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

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
  // never go through the shared file position. NtReadFile rather than
  // ReadFile with an OVERLAPPED: given one, ReadFile posts a completion
  // for the read, which under wine is a round trip to its server for every
  // entry read; the read itself is the same.
  char* p = static_cast<char*>(out);
  size_t total = 0;
  while (total < size) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset + total);
    IO_STATUS_BLOCK io = {};
    NTSTATUS status = ::NtReadFile(AsHandle(handle_), nullptr, nullptr, nullptr, &io, p + total,
                                   ChunkSize(size - total, kFileChunk), &at, nullptr);
    if (status != 0) {
      // As ReadFile reports it: ERROR_HANDLE_EOF past the end.
      ::SetLastError(::RtlNtStatusToDosError(status));
      return false;
    }
    if (io.Information == 0) return false;
    total += io.Information;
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

Directory::~Directory() {
  if (handle_ != kNoHandle) ::CloseHandle(AsHandle(handle_));
}

bool Directory::Open(const std::string& path) {
  if (handle_ != kNoHandle) ::CloseHandle(AsHandle(handle_));
  handle_ = kNoHandle;
  path_ = FullPathName(path.empty() ? "." : path);
  if (path_.empty()) return false;
  // Held without FILE_SHARE_DELETE, so that the folder cannot be renamed or
  // removed while the run writes into it.
  HANDLE handle = ::CreateFileA(path_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  real_ = FinalPath(handle);
  if (real_.empty() || !::GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::CloseHandle(handle);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

Reach Directory::MakeBeneath(std::string_view relative) const {
  // Each directory along the path is made, then checked by its final path,
  // outermost first: one that leads out is never made into.
  for (size_t i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && relative[i] != '/' && relative[i] != '\\') continue;
    if (i == 0 || relative[i - 1] == '/' || relative[i - 1] == '\\') continue;
    std::string path = Below(path_, relative.substr(0, i));
    ::CreateDirectoryA(path.c_str(), nullptr);
    HANDLE handle = OpenForQuery(path);
    if (handle == INVALID_HANDLE_VALUE) return ReachOfError(::GetLastError());
    std::string real = FinalPath(handle);
    ::CloseHandle(handle);
    if (!IsWithin(real, real_)) {
      ::SetLastError(0);  // Refused here, not by the system.
      return Reach::kOutside;
    }
    if (!IsDirectory(path)) {
      // What the system says of a path through a file.
      ::SetLastError(ERROR_PATH_NOT_FOUND);
      return Reach::kBlocked;
    }
  }
  return Reach::kDone;
}

namespace {

// Opens what stands at |path| itself (a link is not followed) for |access|,
// and tells whether it lies below |root|: the directory it stands in must,
// and what is reached must be the name itself, not a file elsewhere that
// wine reaches through a Unix link. Without |with_identity| the status
// tells the kind of file only (identity, size and links left empty): the
// volume serial number of an identity costs more than all the rest, under
// wine a query of its mount manager, another process.
HANDLE OpenNameBelow(const std::string& path, const std::string& root, DWORD access,
                     bool with_identity, Reach* reach, FileStatus* status) {
  HANDLE handle = ::CreateFileA(path.c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  size_t cut = path.find_last_of("\\/");
  if (handle == INVALID_HANDLE_VALUE) {
    *reach = ReachOfError(::GetLastError());
    // Nothing at the name, but the directory it would stand in may lead out.
    std::string parent_real = RealPath(path.substr(0, cut + 1));
    if (!parent_real.empty() && !IsWithin(parent_real, root)) *reach = Reach::kOutside;
    return handle;
  }
  FileStatus found;
  DWORD attributes = 0;
  bool known = false;
  if (with_identity) {
    BY_HANDLE_FILE_INFORMATION info;
    known = ::GetFileInformationByHandle(handle, &info) != 0;
    if (known) {
      found.identity = IdentityOf(info);
      found.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
      found.links = info.nNumberOfLinks;
      attributes = info.dwFileAttributes;
    }
  } else {
    FILE_BASIC_INFO basic;
    known = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof(basic)) != 0;
    if (known) attributes = basic.FileAttributes;
  }
  if (!known) {
    ::CloseHandle(handle);
    *reach = Reach::kBlocked;
    return INVALID_HANDLE_VALUE;
  }
  *status = found;
  status->directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  status->link = link;
  status->regular = !link && !status->directory && ::GetFileType(handle) == FILE_TYPE_DISK;
  std::string parent_real = RealPath(path.substr(0, cut + 1));
  if (parent_real.empty() || !IsWithin(parent_real, root)) {
    ::CloseHandle(handle);
    *reach = Reach::kOutside;
    return INVALID_HANDLE_VALUE;
  }
  if (!link) {
    status->elsewhere =
        ::lstrcmpiA(FinalPath(handle).c_str(), Below(parent_real, StoredName(path)).c_str()) != 0;
  }
  *reach = Reach::kDone;
  return handle;
}

}  // namespace

Reach Directory::StatusBeneath(std::string_view relative, FileStatus* status) const {
  Reach reach = Reach::kDone;
  HANDLE handle = OpenNameBelow(Below(path_, relative), real_, 0, true, &reach, status);
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  return reach;
}

Reach Directory::RemoveBeneath(std::string_view relative) const {
  Reach reach = Reach::kDone;
  FileStatus status;
  // What the file is decides; which file it is does not.
  HANDLE handle = OpenNameBelow(Below(path_, relative), real_, DELETE, false, &reach, &status);
  if (handle == INVALID_HANDLE_VALUE) return reach;
  // A directory link is left standing: under wine, removing it removes the
  // directory it leads to.
  bool removed = !status.directory && !status.elsewhere && DeleteByHandle(handle);
  ::CloseHandle(handle);
  return removed ? Reach::kDone : Reach::kBlocked;
}

bool StandardErrorIsTerminal() {
  HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode) != 0;
}

void ClearLastError() { ::SetLastError(0); }

// What the system itself answers for a directory opened as a file.
void SetLastErrorIsDirectory() { ::SetLastError(ERROR_ACCESS_DENIED); }

std::string LastErrorText() {
  DWORD error = ::GetLastError();
  if (error == 0) return std::string();
  char text[512];
  DWORD size = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof(text), nullptr);
  std::string reason(text, size);
  // The system's sentences end in a full stop and a line end.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason.empty() ? "system error " + std::to_string(error) : reason;
}

namespace {

// The executable file name of the process that started this one; empty
// when it is not known (or has ended).
std::string ParentProcessName() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return std::string();
  DWORD self = ::GetCurrentProcessId();
  DWORD parent = 0;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32First(snapshot, &entry); more;
       more = ::Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  std::string name;
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32First(snapshot, &entry); more && parent != 0;
       more = ::Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == parent) name = entry.szExeFile;
  }
  ::CloseHandle(snapshot);
  return name;
}

}  // namespace

bool ConsoleIsOwnWindow() {
  // A console that Explorer opened for the program holds it alone; one of
  // a command prompt holds the prompt too. Alone in a console is not enough
  // by itself: wine started from a Unix terminal gives the program a
  // console of its own on that terminal, which stays when the program ends.
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) != 1) return false;
  std::string parent = ParentProcessName();
  for (char& c : parent) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return parent == "explorer.exe";
}

void WaitForKey() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || input == nullptr || !::GetConsoleMode(input, &mode)) return;
  ::FlushConsoleInputBuffer(input);
  INPUT_RECORD record;
  DWORD read = 0;
  while (::ReadConsoleInputA(input, &record, 1, &read) && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace platform
