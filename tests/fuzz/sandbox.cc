// sandbox.cc: the scratch directory and the watch over creating calls.
#include "tests/fuzz/sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/platform.h"

namespace fuzz {
namespace {

// Keeps the code under test in a scratch directory and aborts when it creates something elsewhere,
// leaks a descriptor or calls _exit. The linker wrappers at the end make the real call first and
// hand successes to Record, which appends to the list behind g_calls while g_watching is set. A
// Watch enters the work directory and starts recording, Check judges the list, the descriptor
// count and the fences, and the destructor goes back. The Sandbox is built on first use and then
// proves that the wrappers are linked in. The recording state is plain globals without a lock.
bool g_watching = false;
// Not owned: it points at g_watch_calls during a Watch, or at a local list in the Sandbox
// constructor, and has to be null again before that local goes away.
std::vector<WatchedCall>* g_calls = nullptr;

std::string CurrentDirectoryText() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof(buffer)) != nullptr ? std::string(buffer) : std::string();
}

// The directory that |dirfd| stands for, as openat sees it.
std::string DirectoryOf(int dirfd) {
  if (dirfd == AT_FDCWD) return CurrentDirectoryText();
  char link[64];
  std::snprintf(link, sizeof(link), "/proc/self/fd/%d", dirfd);
  char buffer[PATH_MAX];
  ssize_t n = ::readlink(link, buffer, sizeof(buffer) - 1);
  // An unreadable descriptor becomes "/?", which lies outside the work directory, so Check reports
  // the call instead of passing it.
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string("/?");
}

void Record(const char* what, int dirfd, const char* path) {
  if (!g_watching || g_calls == nullptr) return;
  // Stop watching while recording: the bookkeeping below allocates, and
  // nothing it does must count as the code's own call.
  g_watching = false;
  WatchedCall call;
  call.what = what;
  call.path = path != nullptr ? path : "";
  // Resolved at the time of the call, because a relative path depends on the current directory or
  // |dirfd| at that moment.
  std::string full =
      !call.path.empty() && call.path[0] == '/' ? call.path : DirectoryOf(dirfd) + "/" + call.path;
  call.absolute = NormalizeAbsolute(full);
  g_calls->push_back(std::move(call));
  g_watching = true;
}

// O_RDONLY has no bits of its own, so a plain read gives 0 here and is not recorded.
bool Writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

// O_TMPFILE contains the O_DIRECTORY bit, so all its bits have to match; testing for any of them
// would make a plain directory open look as if it carried a mode.
bool NeedsMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

void RemoveFilesBelow(const std::string& directory) {
  std::error_code error;
  // Paths are collected first and removed afterwards, so the iterator never walks a tree that is
  // changing under it.
  std::vector<std::filesystem::path> doomed;
  for (auto it = std::filesystem::recursive_directory_iterator(directory, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // is_directory follows links, so a link to a directory needs the second test to be removed.
    // Real directories stay.
    if (!it->is_directory(error) || it->is_symlink(error)) doomed.push_back(it->path());
  }
  for (const auto& path : doomed) std::filesystem::remove(path, error);
}

// A directory that cannot be opened gives an empty set, which CheckFences then reports as a
// mismatch.
std::set<std::string> NamesIn(const std::string& directory) {
  std::set<std::string> names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  ::closedir(dir);
  return names;
}

// Runs at normal exit, and leaves for "/" first so that the process does not stand in the tree it
// deletes. Fail ends in abort, which skips exit handlers, so the sandbox stays on disk after a
// failure.
void RemoveTree() {
  std::error_code error;
  std::filesystem::current_path("/", error);
  std::filesystem::remove_all(Sandbox::Get().root(), error);
}

}  // namespace

void Fail(const std::string& message) {
  g_watching = false;
  std::fprintf(stderr, "\n*** fuzz invariant broken: %s\n", message.c_str());
  // The calls are listed only while a list is attached, which is why Check puts g_calls back
  // before it tests anything.
  if (g_calls != nullptr) {
    for (const WatchedCall& call : *g_calls) {
      std::fprintf(stderr, "    watched %s \"%s\" -> %s\n", call.what.c_str(), call.path.c_str(),
                   call.absolute.c_str());
    }
  }
  std::fflush(stderr);
  std::abort();
}

Sandbox& Sandbox::Get() {
  // Deliberately not freed: RemoveTree still asks for the root while the process exits.
  static Sandbox* sandbox = new Sandbox();
  return *sandbox;
}

Sandbox::Sandbox() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/pgfuzz.XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) Fail("cannot make the sandbox under " + pattern);
  root_ = NormalizeAbsolute(buffer.data());
  inputs_ = root_ + "/inputs";
  // Two fence levels catch escapes by "..": from the work directory, "../x" lands in the inner
  // fence, "../../x" in the outer one and "../../../x" in the root. CheckFences lists all three.
  work_ = root_ + "/fence/fence/work";
  std::filesystem::create_directories(work_);
  std::filesystem::create_directories(inputs_);
  std::atexit(RemoveTree);

  // The watch is only worth something if the wrappers see the project's own
  // file layer: prove it once.
  std::vector<WatchedCall> calls;
  g_calls = &calls;
  g_watching = true;
  platform::File probe;
  bool created = probe.Create(work_ + "/sandbox-probe");
  probe.Close();
  g_watching = false;
  // Detached before |calls| goes out of scope, and before the Fail below could print from it.
  g_calls = nullptr;
  // Exactly one call must have been seen, with the full path, which tests the wrapper, the
  // recording and the normalizing together.
  if (!created || calls.size() != 1 || calls[0].absolute != work_ + "/sandbox-probe") {
    Fail("the open wrapper does not see platform::File::Create; link with -Wl,--wrap=open");
  }
  ::unlink((work_ + "/sandbox-probe").c_str());
}

std::string Sandbox::WriteInput(const std::string& name, std::string_view bytes) {
  std::string path = inputs_ + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write the input " + path);
  return path;
}

void Sandbox::WriteWorkFile(const std::string& relative, std::string_view bytes) {
  // The programs read a backslash as a separator on every platform.
  std::string native = relative;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  std::filesystem::path path = std::filesystem::path(work_) / native;
  std::error_code error;
  // An error is not looked at here, because without the parent directory the stream below fails to
  // open and Fail is called.
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write the work file " + path.string());
}

void Sandbox::RemoveFiles() {
  // Only files and links go; directories made by earlier runs remain.
  RemoveFilesBelow(work_);
  RemoveFilesBelow(inputs_);
  ::unlink(names_output().c_str());
}

void Sandbox::CheckFences() const {
  std::set<std::string> top = NamesIn(root_);
  // This file may be present or absent, so it is taken out before the exact comparison.
  top.erase("names.out");
  FUZZ_CHECK(top == std::set<std::string>({"fence", "inputs"}), "something appeared in " + root_);
  FUZZ_CHECK(NamesIn(root_ + "/fence") == std::set<std::string>({"fence"}),
             "something appeared in the outer fence");
  FUZZ_CHECK(NamesIn(root_ + "/fence/fence") == std::set<std::string>({"work"}),
             "something appeared in the inner fence");
}

namespace {
// Shared by every Watch and cleared by each new one, so watches must not overlap, and a reference
// from calls() shows the newest watch's list.
std::vector<WatchedCall> g_watch_calls;
size_t g_watch_descriptors = 0;
}  // namespace

// The starting directory is saved before the chdir. Sandbox::Get must run before g_calls is set,
// since a first call builds the Sandbox, whose constructor uses g_calls itself and leaves it null.
Watch::Watch() : previous_directory_(CurrentDirectoryText()) {
  if (::chdir(Sandbox::Get().work().c_str()) != 0) Fail("cannot enter the work directory");
  g_watch_calls.clear();
  g_watch_descriptors = OpenDescriptorCount();
  g_calls = &g_watch_calls;
  g_watching = true;
}

// Only stops the recording and goes back; nothing is judged here, so the user of a Watch has to
// call Check.
Watch::~Watch() {
  g_watching = false;
  g_calls = nullptr;
  if (::chdir(previous_directory_.c_str()) != 0) Fail("cannot leave the work directory");
}

const std::vector<WatchedCall>& Watch::calls() const { return g_watch_calls; }

void Watch::Check() {
  // Recording stays off from here on, so calls made after Check are not seen by this Watch.
  g_watching = false;
  std::vector<WatchedCall>* calls = g_calls;
  g_calls = nullptr;
  size_t descriptors = OpenDescriptorCount();
  g_calls = calls;
  const Sandbox& sandbox = Sandbox::Get();
  for (const WatchedCall& call : g_watch_calls) {
    // The one permitted target outside the work directory.
    if (call.absolute == sandbox.names_output()) continue;
    FUZZ_CHECK(IsInside(call.absolute, sandbox.work()),
               call.what + " outside the work directory: \"" + call.path + "\"");
  }
  FUZZ_CHECK(descriptors == g_watch_descriptors, "open descriptors went from " +
                                                     std::to_string(g_watch_descriptors) + " to " +
                                                     std::to_string(descriptors));
  sandbox.CheckFences();
}

// Works on the text alone: it needs no existing path and does not resolve links. "/a/./b//../c"
// becomes "/a/c", and ".." at the root is dropped. The result has no trailing slash except for "/"
// itself, a form IsInside relies on.
std::string NormalizeAbsolute(const std::string& path) {
  std::vector<std::string> kept;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(pos, end - pos);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    pos = end + 1;
  }
  std::string result;
  for (const std::string& segment : kept) result += "/" + segment;
  return result.empty() ? "/" : result;
}

bool IsInside(const std::string& absolute, const std::string& directory) {
  // The slash test after the prefix keeps a sibling out: "/w/work2" is not inside "/w/work".
  return absolute == directory || (absolute.size() > directory.size() &&
                                   absolute.compare(0, directory.size(), directory) == 0 &&
                                   absolute[directory.size()] == '/');
}

size_t OpenDescriptorCount() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  size_t count = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    // Skips "." and ".."; the other entries are named by descriptor number.
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - 1;  // The descriptor of the listing itself.
}

// Lists everything but directories, as paths relative to |directory| and in whatever order the
// file system gives. A directory that cannot be read yields an empty list.
std::vector<std::string> FilesBelow(const std::string& directory) {
  std::vector<std::string> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(directory, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_directory(error)) {
      files.push_back(std::filesystem::relative(it->path(), directory, error).string());
    }
  }
  return files;
}

// An empty file is a success with empty content; if the file cannot be opened, |content| is left
// as it was.
bool ReadWholeFile(const std::string& path, std::string* content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace fuzz

// The wrappers. The linker sends every call of the named functions here
// (-Wl,--wrap=open and so on) and __real_x to the C library's own.
extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_open64(const char* path, int flags, ...);
int __real_openat(int dirfd, const char* path, int flags, ...);
int __real_openat64(int dirfd, const char* path, int flags, ...);
int __real_creat(const char* path, mode_t mode);
int __real_creat64(const char* path, mode_t mode);
int __real_mkdir(const char* path, mode_t mode);
int __real_mkdirat(int dirfd, const char* path, mode_t mode);
int __real_rename(const char* from, const char* to);
int __real_link(const char* from, const char* to);
int __real_symlink(const char* target, const char* path);
[[noreturn]] void __real__exit(int code);

// Callers pass a mode only when the flags call for one, and reading an argument that was not
// passed is undefined. Otherwise |mode| stays 0 and is handed on, where open ignores it. The macro
// needs a variadic function whose last named parameter is |flags|.
#define PG_MODE_ARG(flags)                         \
  mode_t mode = 0;                                 \
  if (fuzz::NeedsMode(flags)) {                    \
    va_list args;                                  \
    va_start(args, flags);                         \
    mode = static_cast<mode_t>(va_arg(args, int)); \
    va_end(args);                                  \
  }

int __wrap_open(const char* path, int flags, ...) {
  PG_MODE_ARG(flags);
  int fd = __real_open(path, flags, mode);
  // Recorded after the real call, so an attempt that failed and created nothing does not count.
  if (fd >= 0 && fuzz::Writes(flags)) fuzz::Record("open", AT_FDCWD, path);
  return fd;
}

int __wrap_open64(const char* path, int flags, ...) {
  PG_MODE_ARG(flags);
  int fd = __real_open64(path, flags, mode);
  if (fd >= 0 && fuzz::Writes(flags)) fuzz::Record("open", AT_FDCWD, path);
  return fd;
}

int __wrap_openat(int dirfd, const char* path, int flags, ...) {
  PG_MODE_ARG(flags);
  int fd = __real_openat(dirfd, path, flags, mode);
  // Passes |dirfd| on, since a relative path here starts at that directory and not at the current
  // one.
  if (fd >= 0 && fuzz::Writes(flags)) fuzz::Record("openat", dirfd, path);
  return fd;
}

int __wrap_openat64(int dirfd, const char* path, int flags, ...) {
  PG_MODE_ARG(flags);
  int fd = __real_openat64(dirfd, path, flags, mode);
  if (fd >= 0 && fuzz::Writes(flags)) fuzz::Record("openat", dirfd, path);
  return fd;
}

int __wrap_creat(const char* path, mode_t mode) {
  int fd = __real_creat(path, mode);
  // No flags to test, as creat always opens for writing.
  if (fd >= 0) fuzz::Record("creat", AT_FDCWD, path);
  return fd;
}

int __wrap_creat64(const char* path, mode_t mode) {
  int fd = __real_creat64(path, mode);
  if (fd >= 0) fuzz::Record("creat", AT_FDCWD, path);
  return fd;
}

int __wrap_mkdir(const char* path, mode_t mode) {
  int result = __real_mkdir(path, mode);
  // mkdir on an existing directory fails, so only directories that are really new are recorded.
  if (result == 0) fuzz::Record("mkdir", AT_FDCWD, path);
  return result;
}

int __wrap_mkdirat(int dirfd, const char* path, mode_t mode) {
  int result = __real_mkdirat(dirfd, path, mode);
  if (result == 0) fuzz::Record("mkdirat", dirfd, path);
  return result;
}

int __wrap_rename(const char* from, const char* to) {
  int result = __real_rename(from, to);
  // Only the destination is recorded, as that is the name that comes into being; the source is not
  // checked.
  if (result == 0) fuzz::Record("rename", AT_FDCWD, to);
  return result;
}

int __wrap_link(const char* from, const char* to) {
  int result = __real_link(from, to);
  if (result == 0) fuzz::Record("link", AT_FDCWD, to);
  return result;
}

int __wrap_symlink(const char* target, const char* path) {
  int result = __real_symlink(target, path);
  // Records where the link itself is placed, not what it points to.
  if (result == 0) fuzz::Record("symlink", AT_FDCWD, path);
  return result;
}

// Fatal ends the programs through _exit, which libFuzzer would not notice
// as a failure of the input; inside a watched run it is one.
void __wrap__exit(int code) {
  if (fuzz::g_watching) {
    std::fprintf(stderr, "\n*** fuzz invariant broken: the code under test called _exit(%d)\n",
                 code);
    std::abort();
  }
  // Outside a watched run the exit goes through unchanged.
  __real__exit(code);
}
}
