// entry_filter.h: TEntryFilter, the "/only=" patterns that choose the
// entries of a run by their output names.
#ifndef EXTRACTOR_ENTRY_FILTER_H_
#define EXTRACTOR_ENTRY_FILTER_H_

#include <string>
#include <string_view>
#include <vector>

namespace packrift {

// Chooses entries by output name: an entry passes when its name matches one
// of the patterns, "*" standing for any run of characters, directory
// separators included, and "?" for one. "/" and "\" are the same separator,
// as they are in output names; where the file system ignores letter case
// (Windows) the match does too. Constant after construction.
class TEntryFilter {
 public:
  explicit TEntryFilter(const std::vector<std::string>& patterns);

  // True when |name| matches one of the patterns.
  bool Passes(std::string_view name) const;

 private:
  std::vector<std::string> patterns_;  // Folded as names are before a match.
};

}  // namespace packrift

#endif  // EXTRACTOR_ENTRY_FILTER_H_
