// pattern_walk.cc: the walk over every file that matches a pattern.
#include "common/pattern_walk.h"

#include <string>
#include <vector>

#include "common/console.h"
#include "common/files.h"
#include "common/path_text.h"
#include "common/platform.h"

const char kNotAccessibleLine[] = "  not accessible";

std::string NoMatchesLine(const std::string& pattern) {
  return "No matches for \"" + pattern + "\"";
}

std::string PatternDirectory(const std::string& pattern) {
  return std::string(DirectoryPart(pattern));
}

namespace pattern_walk_internal {

void Walk(const std::string& pattern, const char* invalid_file_line,
          bool (*process)(platform::File* file, const std::string& name, void* context),
          void* context) {
  std::vector<std::string> names;
  if (!platform::FindFiles(pattern, &names) || names.empty()) {
    WriteLine(NoMatchesLine(pattern));
    return;
  }
  std::string directory = PatternDirectory(pattern);
  for (const std::string& name : names) {
    std::string path = directory + name;
    WriteLine(path);
    platform::File file;
    if (!OpenForReading(&file, path)) {
      WriteLine(kNotAccessibleLine);
      continue;
    }
    if (!process(&file, name, context)) WriteLine(invalid_file_line);
    file.Close();
  }
}

}  // namespace pattern_walk_internal
