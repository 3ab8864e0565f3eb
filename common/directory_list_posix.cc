// directory_list_posix.cc: ListFolderEntries with readdir.
#include "common/directory_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform {

namespace {

// A backslash separates directories in both builds.
std::string NativeDirectory(const std::string& path) {
  std::string native = path.empty() ? std::string(".") : path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

// The kind of |full|, asked of the system when readdir does not tell it or
// the entry is a link.
EntryKind KindAt(const std::string& full) {
  struct stat own;
  if (::lstat(full.c_str(), &own) != 0) return EntryKind::kOther;
  bool link = S_ISLNK(own.st_mode);
  struct stat target = own;
  if (link && ::stat(full.c_str(), &target) != 0) return EntryKind::kOther;
  if (S_ISDIR(target.st_mode)) return link ? EntryKind::kDirectoryLink : EntryKind::kDirectory;
  return S_ISREG(target.st_mode) ? EntryKind::kFile : EntryKind::kOther;
}

}  // namespace

bool ListFolderEntries(const std::string& path, std::vector<FolderEntry>* entries) {
  entries->clear();
  std::string directory = NativeDirectory(path);
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return false;
  if (directory.back() != '/') directory += '/';
  while (struct dirent* found = ::readdir(dir)) {
    FolderEntry entry;
    entry.name = found->d_name;
    if (entry.name == "." || entry.name == "..") continue;
    if (found->d_type == DT_DIR) {
      entry.kind = EntryKind::kDirectory;
    } else if (found->d_type == DT_REG) {
      entry.kind = EntryKind::kFile;
    } else {
      entry.kind = KindAt(directory + entry.name);
    }
    entries->push_back(std::move(entry));
  }
  ::closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

}  // namespace platform
