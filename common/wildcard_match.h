// wildcard_match.h: the file-name pattern rule of the POSIX file search.
//
// Windows matches patterns itself; the POSIX backend uses this rule, kept
// portable so that it is tested in both builds.
#ifndef COMMON_WILDCARD_MATCH_H_
#define COMMON_WILDCARD_MATCH_H_

#include <string_view>

// True when |name| matches |pattern|: "*" stands for any run of characters
// (none included), "?" for exactly one, every other character for itself,
// compared byte for byte with regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

#endif  // COMMON_WILDCARD_MATCH_H_
