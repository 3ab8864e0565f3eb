// pattern_walk.h: WalkPattern, which turns one command-line pattern into a
// series of per-file jobs.
#ifndef COMMON_PATTERN_WALK_H_
#define COMMON_PATTERN_WALK_H_

#include <functional>
#include <string>

#include "common/platform.h"

// Works on one matched file, open and standing at 0; |name| is the match's
// name without any directory. Returns false when the file is not of the
// program's format (and has printed nothing about it), true when it was
// handled. Each program binds its header reader and its per-file handler
// into one of these.
using ProcessFile = std::function<bool(platform::File* file, const std::string& name)>;

// The lines the walk prints itself, the same in both programs.
std::string NoMatchesLine(const std::string& pattern);
extern const char kNotAccessibleLine[];

// Finds the files that match |pattern| and, for each, forms and prints its
// path, opens it and calls |process_file|, printing |invalid_file_line| when
// that refuses the file; then closes it. Prints the no-match line when
// nothing matches, and "  not accessible" for a match that cannot be opened.
void WalkPattern(const std::string& pattern, const char* invalid_file_line,
                 const ProcessFile& process_file);

#endif  // COMMON_PATTERN_WALK_H_
