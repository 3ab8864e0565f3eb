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

void WriteMatchLine(const std::string& path) { WriteLine(ConsoleName(path)); }

bool FindMatches(const std::string& pattern, std::vector<std::string>* names,
                 std::string* directory) {
  if (!platform::FindFiles(pattern, names) || names->empty()) {
    WriteFailureLine(NoMatchesLine(pattern));
    return false;
  }
  *directory = DirectoryPart(pattern);
  return true;
}

void WalkPattern(const std::string& pattern, const char* invalid_file_line,
                 const ProcessFile& process_file) {
  std::vector<std::string> names;
  std::string directory;
  if (!FindMatches(pattern, &names, &directory)) return;
  // A directory that vanished since the search leaves every match closed.
  platform::Directory folder;
  folder.Open(directory);
  for (const std::string& name : names) {
    std::string path = directory + name;
    WriteMatchLine(path);
    platform::File file;
    if (!file.OpenEntryForReading(folder, name)) {
      WriteFailureLine(kNotAccessibleLine);
      continue;
    }
    if (!process_file(&file, name)) WriteFailureLine(invalid_file_line);
    file.Close();
  }
}

void MatchIdentities(const std::vector<std::string>& patterns,
                     std::vector<platform::FileIdentity>* identities) {
  for (const std::string& pattern : patterns) {
    std::vector<std::string> names;
    platform::Directory folder;
    if (!platform::FindFiles(pattern, &names) || !folder.Open(std::string(DirectoryPart(pattern)))) {
      continue;
    }
    for (const std::string& name : names) {
      platform::File file;
      platform::FileStatus status;
      if (file.OpenEntryForReading(folder, name) && file.Status(&status)) {
        identities->push_back(status.identity);
      }
    }
  }
}
