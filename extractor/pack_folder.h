// pack_folder.h: the files of a folder that a pack makes entries of, and the
// hash each entry is stored under.
#ifndef EXTRACTOR_PACK_FOLDER_H_
#define EXTRACTOR_PACK_FOLDER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace packrift {

// One regular file below the folder.
struct TPackFile {
  std::string name;  // Relative to the folder, "/" between its parts.
  uint32_t hash = 0;
  uint64_t size = 0;  // As listed; the file is read as it is found later.
};

// What the walk of a folder found.
struct TFolderContent {
  std::vector<TPackFile> files;     // In hash order, then name order.
  std::vector<std::string> links;   // Links met, relative names, not followed.
  std::vector<std::string> others;  // Devices, pipes, sockets: not read.
  std::string unlisted;             // A folder that could not be listed, or empty.
  std::string unlisted_reason;
};

// True when |name| has the form of an extraction's fallback name,
// "NAME_HHHHHHHH.dat" with eight hexadecimal digits of either case; stores
// the digits' value in |*hash|.
bool ParseFallbackName(std::string_view name, uint32_t* hash);

// The hash of the file |relative_name| below the folder: a fallback name at
// the folder's top takes its digits, any other name is hashed as a name-file
// line is (the speech rule included).
uint32_t PackHash(std::string_view relative_name);

// Lists every regular file below |folder|, following no link, into
// |content|. False when a folder below could not be listed: |content| then
// names it and the system's reason.
bool ListFolder(const std::string& folder, TFolderContent* content);

// The index of the first file of |files| (in hash order) whose hash equals
// that of the file after it, or files.size() when every hash is single.
size_t FirstSharedHash(const std::vector<TPackFile>& files);

}  // namespace packrift

#endif  // EXTRACTOR_PACK_FOLDER_H_
