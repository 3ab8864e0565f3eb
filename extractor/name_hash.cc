// name_hash.cc: HashName and the speech-prefix rule.
#include "extractor/name_hash.h"

#include <cstddef>

namespace {

constexpr std::string_view kSpeechPrefix = "audio/speech/";

// Length of the extension of |line|: from its last full stop to the end,
// unless a backslash or colon comes after that full stop. A forward slash
// does not end the search.
size_t ExtensionLength(std::string_view line) {
  for (size_t i = line.size(); i > 0; --i) {
    char c = line[i - 1];
    if (c == '.') return line.size() - (i - 1);
    if (c == '\\' || c == ':') return 0;
  }
  return 0;
}

}  // namespace

uint32_t HashName(std::string_view text) {
  uint32_t h = 0;
  for (char c : text) {
    // The byte counts with its sign: 0xE9 adds -23, not 233.
    int32_t s = static_cast<int8_t>(c);
    h = h * 131u + static_cast<uint32_t>(s);
  }
  return h;
}

std::string_view HashedText(std::string_view line) {
  if (line.substr(0, kSpeechPrefix.size()) != kSpeechPrefix) return line;
  // The prefix holds no full stop, backslash or colon, so the extension
  // never reaches into it.
  size_t length = line.size() - kSpeechPrefix.size() - ExtensionLength(line);
  return line.substr(kSpeechPrefix.size(), length);
}
