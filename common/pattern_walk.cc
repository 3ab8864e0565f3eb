// pattern_walk.cc: the walk over every file that matches a pattern.
#include "common/pattern_walk.h"

#include <string>
#include <vector>

#include "common/console.h"
#include "common/failure_reasons.h"
#include "common/files.h"
#include "common/path_text.h"
#include "common/platform.h"

const char kNotAccessibleLine[] = "  not accessible";

std::string NoMatchesLine(const std::string& pattern) {
  return "No matches for \"" + pattern + "\"";
}

void WriteMatchLine(const std::string& path) { WriteLine(ConsoleName(path)); }

void SayNotAccessible(const std::string& path) {
  // The reason is fetched as an argument, before either line is written, because a write could
  // itself replace the thread's last error.
  SayFileReason(path, platform::LastErrorText());
  WriteFailureLine(kNotAccessibleLine);
}

bool FindMatches(const std::string& pattern, std::vector<std::string>* names,
                 std::string* directory) {
  // A search can succeed and still yield no names, as when only a directory matches, so both
  // results are tested.
  if (!platform::FindFiles(pattern, names) || names->empty()) {
    // The walk matches files only; a folder is named so that the user sees
    // what to type instead.
    if (platform::IsDirectory(pattern)) {
      WriteErrorLine(pattern + ": is a folder; " + JoinPath(pattern, "*") +
                     " matches the files in it");
    }
    WriteFailureLine(NoMatchesLine(pattern));
    return false;
  }
  *directory = DirectoryPart(pattern);
  return true;
}

void WalkPattern(const std::string& pattern, const char* invalid_file_line,
                 const ProcessFile& process_file) {
  // Nothing is loaded ahead: the file is read by its use alone.
  struct TNothing {};
  TWalkStages<TNothing> stages;
  stages.tally = false;
  // Accepts every file, so only |process_file| can refuse one as being of the wrong format.
  stages.load = [](platform::File*, TNothing*) { return true; };
  stages.use = [&process_file](platform::File* file, const std::string& name, TNothing*) {
    return process_file(file, name);
  };
  // Marking every match keeps the read-ahead step from opening any: each file is opened just
  // before its use, and so shows what earlier uses wrote to it.
  stages.in_turn = [](const std::vector<std::string>& names) {
    return std::vector<bool>(names.size(), true);
  };
  WalkPatternInOrder(pattern, invalid_file_line, 0, stages);
}

// Matches that cannot be opened are skipped, and a file matched by two patterns is appended twice.
void MatchIdentities(const std::vector<std::string>& patterns,
                     std::vector<platform::FileIdentity>* identities) {
  for (const std::string& pattern : patterns) {
    std::vector<std::string> names;
    platform::Directory folder;
    // A pattern such as "*.x" has an empty directory part, which Open takes as the current
    // directory.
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
