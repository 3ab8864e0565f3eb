// files.h: opening and creating the binary files of both programs.
#ifndef COMMON_FILES_H_
#define COMMON_FILES_H_

#include <string>

#include "common/platform.h"

// Opens the existing file |path| for binary reading, read access only.
// Returns true when |file| is open, standing at position 0.
bool OpenForReading(platform::File* file, const std::string& path);

// Creates |path| for binary writing, first creating every missing directory
// along it, outermost first; an existing file is replaced by an empty one.
// Returns true when |file| is open. A directory that could not be made shows
// as a failure to create the file. Directories made or found once are
// remembered for the rest of the run, so that they are not probed again.
bool CreateForWriting(platform::File* file, const std::string& path);

#endif  // COMMON_FILES_H_
