// entry_filter.cc: the "/only=" match of output names.
#include "extractor/entry_filter.h"

#include "common/platform.h"
#include "common/text.h"
#include "common/wildcard_match.h"

namespace packrift {

namespace {

// |text| with every "\" made "/" and, where names ignore case, lower-cased,
// so that two spellings of one output name compare equal.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c == '\\') c = '/';
  }
  return platform::kFileNamesIgnoreCase ? AsciiLower(folded) : folded;
}

}  // namespace

TEntryFilter::TEntryFilter(const std::vector<std::string>& patterns) {
  for (const std::string& pattern : patterns) patterns_.push_back(Folded(pattern));
}

bool TEntryFilter::Passes(std::string_view name) const {
  std::string folded = Folded(name);
  for (const std::string& pattern : patterns_) {
    if (WildcardMatch(pattern, folded)) return true;
  }
  return false;
}

}  // namespace packrift
