// path_text.h: platform-neutral rules for path text.
//
// Both builds treat "/" and "\" as directory separators; a colon ends a drive
// name only where the platform says so (platform::kColonIsDriveSeparator).
#ifndef COMMON_PATH_TEXT_H_
#define COMMON_PATH_TEXT_H_

#include <string>
#include <string_view>

inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// |path| with "." segments removed and each ".." segment taking away the
// segment before it (never the root, nor a leading drive name). Separators
// are kept as written; runs of them are not merged.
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

#endif  // COMMON_PATH_TEXT_H_
