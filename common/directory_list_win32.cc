// directory_list_win32.cc: ListFolderEntries with FindFirstFileA.
#include "common/directory_list.h"

#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform {

bool ListFolderEntries(const std::string& path, std::vector<FolderEntry>* entries) {
  entries->clear();
  std::string pattern = path.empty() ? std::string(".") : path;
  if (pattern.back() != '/' && pattern.back() != '\\') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA data;
  HANDLE search = ::FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    FolderEntry entry;
    entry.name = data.cFileName;
    if (entry.name == "." || entry.name == "..") continue;
    DWORD attributes = data.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      // A file reparse point is a link to a file: read as the file.
      entry.kind = (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? EntryKind::kOther : EntryKind::kFile;
    } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      entry.kind = EntryKind::kDirectoryLink;
    } else {
      entry.kind = EntryKind::kDirectory;
    }
    entries->push_back(std::move(entry));
  } while (::FindNextFileA(search, &data));
  ::FindClose(search);
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

}  // namespace platform
