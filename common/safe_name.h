// safe_name.h: the check that keeps an output name below its output folder.
#ifndef COMMON_SAFE_NAME_H_
#define COMMON_SAFE_NAME_H_

#include <string_view>

// False for an output name that would leave the output folder: an absolute
// one (a leading "/" or "\", or a drive name where the platform has them) or
// one with a ".." segment; and, where the platform reserves device names,
// for a name with a device name segment ("nul.xml", "sub/com1.dat"), whose
// bytes would go to a device. A name is judged as the system reads it, up
// to its first NUL. Names come from name files, archive content
// and the names of files found in a tree, so they are not trusted.
bool IsSafeOutputName(std::string_view name);

#endif  // COMMON_SAFE_NAME_H_
