// write_ahead.cc: WritableAhead, the outputs of one argument compared with
// each other and with the match names, and the ways to them checked.
#include "converter/write_ahead.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/path_text.h"
#include "common/platform.h"
#include "common/text.h"
#include "converter/input_list.h"

namespace glazemill {

namespace {

// A name in the spellings the comparisons use.
struct TLooseName {
  // Letters in lower case, each separator "/", the dots and spaces that end
  // a segment dropped (Windows drops them), every non-ASCII byte 0x80.
  std::string folded;
  // |folded| without its letters and non-ASCII bytes: what no case rule
  // changes.
  std::string skeleton;
  bool doubtful = false;  // Holds a non-ASCII byte.
  bool wild = false;      // Windows: holds a "~".
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || c == '\x80'; }

TLooseName Loosen(std::string_view name) {
  TLooseName loose;
  std::string& folded = loose.folded;
  auto end_segment = [&folded] {
    while (!folded.empty() && (folded.back() == '.' || folded.back() == ' ')) folded.pop_back();
  };
  for (char c : AsciiLower(name)) {
    if (IsPathSeparator(c)) {
      end_segment();
      folded.push_back('/');
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      loose.doubtful = true;
      folded.push_back('\x80');
    } else {
      loose.wild = loose.wild || (c == '~' && platform::kFileNamesIgnoreCase);
      folded.push_back(c);
    }
  }
  end_segment();
  for (char c : folded) {
    if (!IsLetter(c)) loose.skeleton.push_back(c);
  }
  return loose;
}

// File paths ("a/b/c"), and the directories they lie in.
class TPathSet {
 public:
  // Whether a file at |path| meets one of the set: the same path, a file of
  // the set below it, or a file of the set where one of its directories is.
  bool Meets(const std::string& path) const {
    if (files_.count(path) != 0 || directories_.count(path) != 0) return true;
    for (size_t end = path.find('/'); end != std::string::npos; end = path.find('/', end + 1)) {
      if (files_.count(path.substr(0, end)) != 0) return true;
    }
    return false;
  }

  void Add(const std::string& path) {
    files_.insert(path);
    for (size_t end = path.find('/'); end != std::string::npos; end = path.find('/', end + 1)) {
      directories_.insert(path.substr(0, end));
    }
  }

 private:
  std::unordered_set<std::string> files_;
  std::unordered_set<std::string> directories_;
};

// Names seen so far, compared as loosely as any file system may.
class TNameLedger {
 public:
  bool Meets(const TLooseName& name) const {
    if (wild_seen_ || (name.wild && any_)) return true;
    if (folded_.Meets(name.folded)) return true;
    // Two names of nothing but ASCII are alike only when folded alike.
    return name.doubtful ? skeletons_.Meets(name.skeleton)
                         : doubtful_skeletons_.Meets(name.skeleton);
  }

  void Add(const TLooseName& name) {
    any_ = true;
    wild_seen_ = wild_seen_ || name.wild;
    folded_.Add(name.folded);
    skeletons_.Add(name.skeleton);
    if (name.doubtful) doubtful_skeletons_.Add(name.skeleton);
  }

 private:
  bool any_ = false;
  bool wild_seen_ = false;
  TPathSet folded_;
  TPathSet skeletons_;
  TPathSet doubtful_skeletons_;
};

// Whether each directory on the way to the mirrored outputs that stands
// below |root| already is a plain directory, lying where its name says (as
// the tree walk asks, since wine shows a Unix link to a folder as a plain
// folder). Directories still missing are made by the walk, as plain ones.
bool WaysArePlain(const std::vector<TInput>& inputs, const std::string& root) {
  std::string real_root = platform::RealPath(root.empty() ? std::string(".") : root);
  if (real_root.empty()) return false;
  // Each directory's real path, by its name below the root; empty: missing.
  std::unordered_map<std::string, std::string> real_of;
  for (const TInput& input : inputs) {
    if (input.kind != TInput::kFile || !input.mirrored) continue;
    const std::string& output = input.output;
    size_t start = 0;
    std::string parent_real = real_root;
    for (size_t end = 0; end < output.size(); ++end) {
      if (!IsPathSeparator(output[end])) continue;
      std::string directory = output.substr(0, end);
      auto found = real_of.find(directory);
      if (found == real_of.end()) {
        std::string real;
        if (!parent_real.empty()) {
          std::string path = JoinPath(root, directory);
          real = platform::RealPath(path);
          if (real.empty() && (platform::IsFileAt(path) || platform::IsLink(path))) return false;
          if (!real.empty() &&
              (!SameRealPath(real, JoinPath(parent_real, output.substr(start, end - start))) ||
               !platform::IsDirectory(path))) {
            return false;
          }
        }
        found = real_of.emplace(directory, real).first;
      }
      parent_real = found->second;
      start = end + 1;
    }
  }
  return true;
}

}  // namespace

std::string WrittenKey(const std::string& output) {
  return platform::kFileNamesIgnoreCase ? AsciiLower(output) : output;
}

std::vector<bool> WritableAhead(const std::vector<TInput>& inputs, const std::string& output_root,
                                const std::unordered_set<std::string>* written) {
  std::vector<bool> ahead(inputs.size(), false);
  TNameLedger match_names;
  bool mirrored = false;
  for (const TInput& input : inputs) {
    if (input.kind != TInput::kFile) continue;
    if (!input.entry_name.empty()) match_names.Add(Loosen(input.entry_name));
    mirrored = mirrored || input.mirrored;
  }
  if (mirrored && !WaysArePlain(inputs, output_root)) return ahead;
  // A tree's outputs are never its inputs: they end in another extension.
  TNameLedger outputs;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const TInput& input = inputs[i];
    if (input.kind != TInput::kFile) continue;
    TLooseName name = Loosen(input.output);
    ahead[i] = !input.in_turn && !outputs.Meets(name) && !match_names.Meets(name) &&
               (written == nullptr || written->count(WrittenKey(input.output)) == 0);
    outputs.Add(name);
  }
  return ahead;
}

}  // namespace glazemill
