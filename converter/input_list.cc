// input_list.cc: CollectInputs, the tree walk and the output names.
#include "converter/input_list.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/console.h"
#include "common/directory_list.h"
#include "common/path_text.h"
#include "common/pattern_walk.h"
#include "common/platform.h"
#include "common/text.h"

namespace glazemill {

const char kLinkLeadsOutLine[] = "  link leads out of the folder, not followed";

namespace {

bool HasExtension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() &&
         AsciiLower(name.substr(name.size() - extension.size())) == extension;
}

std::string LooseName(const std::string& name) {
  std::string loose = AsciiLower(name);
  for (char& c : loose) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '\x80';
  }
  return loose;
}

// Whether two path characters are the same: separators are, whichever
// they are, and letters without regard to case where the file system
// ignores it.
bool SameChar(char a, char b) {
  if (IsPathSeparator(a) && IsPathSeparator(b)) return true;
  if (!platform::kFileNamesIgnoreCase) return a == b;
  return SameNameIgnoringCase(std::string_view(&a, 1), std::string_view(&b, 1));
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameChar(a[i], b[i])) return false;
  }
  return true;
}

// True when the real path |real| is |root| or lies below it.
bool IsWithin(std::string_view real, std::string_view root) {
  if (root.empty() || real.size() < root.size() || !SameText(real.substr(0, root.size()), root)) {
    return false;
  }
  return real.size() == root.size() || IsPathSeparator(root.back()) ||
         IsPathSeparator(real[root.size()]);
}

// A folder of the tree still to be walked, or a link to a folder outside
// it, which is refused at its place among the folders.
struct TPending {
  std::string relative;
  std::string real;  // Where the folder really lies.
  bool link_out = false;
};

// Walks the tree below |root|. Folders wait on a stack, so that a deep tree
// costs no deep recursion; each folder's subfolders are pushed in reverse
// so that they come off in byte order.
void CollectTree(const std::string& root, TOutputFormat format, std::vector<TInput>* inputs) {
  // Paths are joined with the separator the user typed.
  char separator =
      root.find('\\') != std::string::npos && root.find('/') == std::string::npos ? '\\' : '/';
  // |relative| below the root, joined with the same separator.
  auto below_root = [&root, separator](const std::string& relative) {
    return IsPathSeparator(root.back()) ? root + relative : root + separator + relative;
  };
  std::string real_root = platform::RealPath(root);
  std::vector<TPending> pending{TPending{std::string(), real_root, false}};  // "" is the root.
  std::vector<platform::FolderEntry> entries;
  while (!pending.empty()) {
    TPending folder = std::move(pending.back());
    pending.pop_back();
    std::string folder_path = folder.relative.empty() ? root : below_root(folder.relative);
    if (folder.link_out) {
      inputs->push_back({TInput::kLinkOut, folder_path, std::string(), true, false, std::string()});
      continue;
    }
    if (!platform::ListFolderEntries(folder_path, &entries)) {
      inputs->push_back(
          {TInput::kUnreadable, folder_path, std::string(), true, false, std::string()});
      continue;
    }
    std::vector<TPending> subfolders;
    for (const platform::FolderEntry& entry : entries) {
      std::string relative =
          folder.relative.empty() ? entry.name : folder.relative + separator + entry.name;
      if (entry.kind == platform::EntryKind::kFile && IsTreeInput(entry.name, format)) {
        inputs->push_back({TInput::kFile, below_root(relative), OutputNameFor(relative, format),
                           true, false, std::string()});
      } else if (entry.kind == platform::EntryKind::kDirectory ||
                 entry.kind == platform::EntryKind::kDirectoryLink) {
        // Every folder is asked where it really lies, as wine shows a Unix
        // link to a folder as a plain folder: one that lies elsewhere than
        // its name says is a link. A link that stays inside leads to a
        // folder the walk meets anyway; one that leads out is refused.
        std::string real = platform::RealPath(below_root(relative));
        bool link = entry.kind == platform::EntryKind::kDirectoryLink || folder.real.empty() ||
                    !SameRealPath(real, JoinPath(folder.real, entry.name));
        if (!IsWithin(real, real_root)) {
          subfolders.push_back({relative, std::string(), true});
        } else if (!link) {
          subfolders.push_back({relative, std::move(real), false});
        }
      }
    }
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
      pending.push_back(std::move(*it));
    }
  }
}

}  // namespace

bool SameRealPath(std::string_view a, std::string_view b) { return !a.empty() && SameText(a, b); }

std::string OutputNameFor(const std::string& name, TOutputFormat format) {
  switch (format) {
    case TOutputFormat::kTGA:
      return name + ".tga";
    case TOutputFormat::kPNG:
      return name + ".png";
    case TOutputFormat::kTEX:
      break;
  }
  std::string stem = name;
  if (HasExtension(stem, ".tga") || HasExtension(stem, ".png")) stem.resize(stem.size() - 4);
  return HasExtension(stem, ".tex") ? stem : stem + ".tex";
}

bool IsTreeInput(const std::string& name, TOutputFormat format) {
  if (format != TOutputFormat::kTEX) return HasExtension(name, ".tex");
  return HasExtension(name, ".tga") || HasExtension(name, ".png");
}

std::vector<bool> ReadInTurn(const std::vector<std::string>& names, TOutputFormat format) {
  std::vector<bool> in_turn(names.size());
  std::unordered_set<std::string> outputs;
  for (size_t i = 0; i < names.size(); ++i) {
    in_turn[i] = outputs.count(LooseName(names[i])) != 0;
    outputs.insert(LooseName(OutputNameFor(names[i], format)));
  }
  return in_turn;
}

bool CollectInputs(const std::string& argument, TOutputFormat format, std::vector<TInput>* inputs) {
  size_t first = inputs->size();
  if (platform::IsDirectory(argument)) {
    CollectTree(argument, format, inputs);
    if (inputs->size() > first) return true;
    WriteFailureLine(NoMatchesLine(argument));
    return false;
  }
  std::vector<std::string> names;
  std::string directory;
  if (!FindMatches(argument, &names, &directory)) return false;
  std::vector<bool> in_turn = ReadInTurn(names, format);
  for (size_t i = 0; i < names.size(); ++i) {
    inputs->push_back({TInput::kFile, directory + names[i], OutputNameFor(names[i], format), false,
                       in_turn[i], names[i]});
  }
  return true;
}

}  // namespace glazemill
