// output_name.h: the names under which archive entries are written.
#ifndef EXTRACTOR_OUTPUT_NAME_H_
#define EXTRACTOR_OUTPUT_NAME_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace packrift {

// "%s_%.8X.dat" with the archive's file name and the hash key in eight
// upper-case hex digits: the name of an entry that the name list does not
// name, in the current directory.
std::string FallbackName(const std::string& archive_name, uint32_t hash);

// False for an output name that would leave the current directory: an
// absolute one (a leading "/" or "\", or a drive name where the platform
// has them) or one with a ".." segment; and, where the platform reserves
// device names, for a name with a device name segment ("nul.xml",
// "sub/com1.dat"), whose bytes would go to a device. Names come from name
// files and harvested archive content, so they are not trusted.
bool IsSafeOutputName(std::string_view name);

extern const char kUnsafeOutputNameLine[];

}  // namespace packrift

#endif  // EXTRACTOR_OUTPUT_NAME_H_
