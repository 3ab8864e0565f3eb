// directory_list.h: the entries of one directory, for walks over whole
// trees. Defined in directory_list_posix.cc and directory_list_win32.cc (the
// build compiles one), beside the platform layer.
#ifndef COMMON_DIRECTORY_LIST_H_
#define COMMON_DIRECTORY_LIST_H_

#include <string>
#include <vector>

namespace platform {

// What stands at one name in a directory. A link to a file counts as a
// file, as a pattern's match does; a link to a directory (on Windows a
// directory that is a reparse point, junctions included) is told apart from
// a directory, so that a walk can refuse to be led elsewhere.
enum class EntryKind { kFile, kDirectory, kDirectoryLink, kOther };

struct FolderEntry {
  std::string name;  // Without directory; never "." or "..".
  EntryKind kind = EntryKind::kOther;
};

// Stores in |entries| every entry of the directory |path|, in byte order of
// their names. False when the directory cannot be read; |entries| is then
// empty.
bool ListFolderEntries(const std::string& path, std::vector<FolderEntry>* entries);

}  // namespace platform

#endif  // COMMON_DIRECTORY_LIST_H_
