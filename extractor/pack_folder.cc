// pack_folder.cc: the walk of the folder to pack and the hashes of its files.
#include "extractor/pack_folder.h"

#include <algorithm>
#include <utility>

#include "common/path_text.h"
#include "common/platform.h"
#include "extractor/name_hash.h"

namespace packrift {
namespace {

// Gives -1 for a character that is no hexadecimal digit, which ParseFallbackName takes as the sign
// to reject the whole name.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Lists one folder, |relative| below the top ("" or "sub/"), adding its
// files to |content| and its folders to |pending|.
bool ListOne(const std::string& folder, const std::string& relative, TFolderContent* content,
             std::vector<std::string>* pending) {
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(JoinPath(folder, relative), &entries)) {
    content->unlisted = relative.empty() ? folder : JoinPath(folder, relative);
    content->unlisted_reason = platform::LastErrorText();
    return false;
  }
  for (platform::DirectoryEntry& entry : entries) {
    // |relative| is empty or ends in "/", so plain joining gives "top.xml" at the top and
    // "sub/x.xml" below it.
    std::string name = relative + entry.name;
    switch (entry.type) {
      case platform::EntryType::kFile:
        content->files.push_back({name, PackHash(name), entry.size});
        break;
      case platform::EntryType::kDirectory:
        pending->push_back(name + "/");
        break;
      case platform::EntryType::kLink:
        content->links.push_back(std::move(name));
        break;
      case platform::EntryType::kOther:
        content->others.push_back(std::move(name));
        break;
    }
  }
  return true;
}

}  // namespace

bool ParseFallbackName(std::string_view name, uint32_t* hash) {
  constexpr std::string_view kEnd = ".dat";
  constexpr size_t kDigits = 8;
  // At least one character of the archive's name, "_", the digits, ".dat".
  if (name.size() < 1 + 1 + kDigits + kEnd.size()) return false;
  if (name.substr(name.size() - kEnd.size()) != kEnd) return false;
  // For "a_0BADF00D.dat" this is 14 - 4 - 8 = 2, the index of the first digit. The length check
  // above keeps it at 2 or more, so the look at digits - 1 stays inside the name.
  size_t digits = name.size() - kEnd.size() - kDigits;
  if (name[digits - 1] != '_') return false;
  uint32_t value = 0;
  for (size_t i = digits; i < digits + kDigits; ++i) {
    int digit = HexValue(name[i]);
    if (digit < 0) return false;
    // Eight digits of four bits fill the 32 bits exactly, so nothing is shifted out. |*hash| is
    // set only once all of them have passed.
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  *hash = value;
  return true;
}

uint32_t PackHash(std::string_view relative_name) {
  uint32_t hash = 0;
  bool at_top = relative_name.find('/') == std::string_view::npos;
  if (at_top && ParseFallbackName(relative_name, &hash)) return hash;
  return HashName(HashedText(relative_name));
}

bool ListFolder(const std::string& folder, TFolderContent* content) {
  // The empty string stands for |folder| itself. Subfolders wait on this stack, so the depth of
  // the tree costs no recursion.
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    // Taken out before ListOne runs, because ListOne pushes onto |pending| and a reference to its
    // last element could then dangle.
    std::string relative = std::move(pending.back());
    pending.pop_back();
    // The first folder that fails ends the walk, leaving |content| partly filled and unsorted.
    if (!ListOne(folder, relative, content, &pending)) return false;
  }
  std::sort(content->files.begin(), content->files.end(),
            [](const TPackFile& a, const TPackFile& b) {
              // The name settles equal hashes, so the result does not depend on the order in which
              // the system lists a folder.
              return a.hash != b.hash ? a.hash < b.hash : a.name < b.name;
            });
  std::sort(content->links.begin(), content->links.end());
  std::sort(content->others.begin(), content->others.end());
  return true;
}

size_t FirstSharedHash(const std::vector<TPackFile>& files) {
  // Looking at neighbours is enough because equal hashes are adjacent in sorted files. Writing i +
  // 1 < size() rather than i < size() - 1 keeps an empty list from wrapping around.
  for (size_t i = 0; i + 1 < files.size(); ++i) {
    if (files[i].hash == files[i + 1].hash) return i;
  }
  return files.size();
}

}  // namespace packrift
