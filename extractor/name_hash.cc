// name_hash.cc: HashName and the speech-prefix rule.
#include "extractor/name_hash.h"

#include <cstddef>

namespace packrift {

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
  // Each byte counts with its sign: 0xE9 adds -23, not 233.
  auto value = [&text](size_t i) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i])));
  };
  // Four bytes at a time: h * 131^4 + (b0 * 131^3 + b1 * 131^2 + b2 * 131 + b3)
  // is the same sum modulo 2^32, and only its first product waits for the
  // previous h, so the chain of dependent multiplications is four times
  // shorter than byte by byte.
  constexpr uint32_t k1 = 131u, k2 = k1 * k1, k3 = k2 * k1, k4 = k3 * k1;
  uint32_t h = 0;
  size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    h = h * k4 + (value(i) * k3 + value(i + 1) * k2 + value(i + 2) * k1 + value(i + 3));
  }
  for (; i < text.size(); ++i) h = h * k1 + value(i);
  return h;
}

std::string_view HashedText(std::string_view line) {
  if (line.substr(0, kSpeechPrefix.size()) != kSpeechPrefix) return line;
  // The prefix holds no full stop, backslash or colon, so the extension
  // never reaches into it.
  size_t length = line.size() - kSpeechPrefix.size() - ExtensionLength(line);
  return line.substr(kSpeechPrefix.size(), length);
}

}  // namespace packrift
