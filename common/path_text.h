// path_text.h: platform-neutral rules for path text.
//
// Both builds treat "/" and "\" as directory separators; a colon ends a drive
// name only where the platform says so (platform::kColonIsDriveSeparator).
#ifndef COMMON_PATH_TEXT_H_
#define COMMON_PATH_TEXT_H_

#include <string>
#include <string_view>

inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// |path| resolved as GetFullPathNameA resolves the structure of a path:
// "." segments removed, each ".." segment taking away the segment before it
// (never the root, nor a leading drive name), runs of separators merged into
// their first, and a final "." or ".." taking the separator before it along,
// so that "d/." and "e/f/./." name the files "d" and "e/f". Separators are
// kept as written. What Windows alone does to names (dropping trailing dots
// and spaces of a segment) is left to the platform.
std::string ResolveDotSegments(std::string_view path);

// The text up to and including the last separator of |path| (a colon too
// where it ends a drive name); empty when there is none.
std::string_view DirectoryPart(std::string_view path);

// The drive name ("C:") that starts |path| where colons end drive names;
// empty otherwise.
std::string_view DriveName(std::string_view path);

// True when |path| is absolute: it begins with a separator or, where colons
// end drive names, with a drive letter and a colon.
bool IsAbsolutePath(std::string_view path);

// True when any segment of |path| (split at "/" and "\") is "..".
bool HasParentSegment(std::string_view path);

// True when |segment| (one part of a path, without separators) is a
// Windows device name: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9,
// CONIN$ or CONOUT$, in any letter case, also followed by an extension or a
// colon and with trailing dots or spaces ("nul.txt", "Com1 .dat", "aux..").
// Windows opens the device for such a name in any directory.
bool IsDeviceName(std::string_view segment);

// True when any segment of |path| (split at "/" and "\") is a device name.
bool HasDeviceNameSegment(std::string_view path);

// |name| below the directory |directory|: |name| alone when |directory| is
// empty, else the two joined by one "/" unless |directory| ends in a
// separator (or a colon that ends a drive name) already.
std::string JoinPath(std::string_view directory, std::string_view name);

#endif  // COMMON_PATH_TEXT_H_
