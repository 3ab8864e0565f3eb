// output_name.h: the names under which archive entries are written.
#ifndef EXTRACTOR_OUTPUT_NAME_H_
#define EXTRACTOR_OUTPUT_NAME_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/safe_name.h"

namespace packrift {

// "%s_%.8X.dat" with the archive's file name and the hash key in eight
// upper-case hex digits: the name of an entry that the name list does not
// name, in the current directory.
std::string FallbackName(const std::string& archive_name, uint32_t hash);

// The confinement check, shared with the converter.
using ::IsSafeOutputName;

extern const char kUnsafeOutputNameLine[];

}  // namespace packrift

#endif  // EXTRACTOR_OUTPUT_NAME_H_
