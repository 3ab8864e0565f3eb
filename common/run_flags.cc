// run_flags.cc: the help words and the help lines of both programs.
#include "common/run_flags.h"

#include <string>

#include "common/console.h"

const OptionHelp kOutputDirectoryHelp = {"/outdir=<Dir>",
                                         "write the output files under Dir, made if missing"};
const OptionHelp kKeepHelp = {"/keep", "leave an existing file at an output name as it is"};
const OptionHelp kInfoHelp = {"/info", "print the version banner"};
const OptionHelp kHelpHelp = {"/help, /?, -h, --help", "print this help"};

bool IsHelpWord(std::string_view lower) {
  return lower == "/help" || lower == "/?" || lower == "-h" || lower == "--help";
}

void PrintUsage(unsigned flags, std::string_view usage_line,
                const std::vector<OptionHelp>& options) {
  // The meanings start in one column; an option too long for it is followed
  // by two spaces, so that no line grows far beyond 80 characters.
  constexpr size_t kMeaningColumn = 25;
  if ((flags & kUsageFlag) == 0) return;
  WriteLine(usage_line);
  if ((flags & kHelpFlag) == 0) return;
  for (const OptionHelp& option : options) {
    std::string line = "  ";
    line += option.option;
    line.append(line.size() + 2 <= kMeaningColumn ? kMeaningColumn - line.size() : 2, ' ');
    line += option.meaning;
    WriteLine(line);
  }
}
