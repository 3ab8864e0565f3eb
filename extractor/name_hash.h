// name_hash.h: the 32-bit hash under which archives store each path name.
#ifndef EXTRACTOR_NAME_HASH_H_
#define EXTRACTOR_NAME_HASH_H_

#include <cstdint>
#include <string_view>

namespace packrift {

// h = h * 131 + b over the bytes of |text|, each byte taken as a signed 8-bit
// value, modulo 2^32. The empty text gives 0.
uint32_t HashName(std::string_view text);

// The part of a name-file line that is hashed: for a line that begins with
// "audio/speech/", the rest without its extension (from the last full stop,
// unless a backslash or colon follows it); otherwise the whole line.
std::string_view HashedText(std::string_view line);

}  // namespace packrift

#endif  // EXTRACTOR_NAME_HASH_H_
