// run_flags.cc: the option table's parser, the options both programs share,
// their help lines and the command line frame.
#include "common/run_flags.h"

#include <string>
#include <vector>

#include "common/console.h"
#include "common/mod_info.h"
#include "common/platform.h"
#include "common/text.h"

const TOption kOutputDirectoryOption = {{"/outdir="},
                                        "<Dir>",
                                        "write the output files under Dir, made if missing",
                                        kGivenOnce | kNeedsValue | kNeedsPattern};
const TOption kKeepOption = {
    {"/keep"}, "", "leave an existing file at an output name as it is", kNeedsPattern};
const TOption kQuietOption = {{"/quiet"},
                              "",
                              "print only the files with a failure or warning, and those lines",
                              kNeedsPattern};
const TOption kInfoOption = {{"/info"}, "", "print the version banner"};
const TOption kHelpOption = {{"/help", "/?", "-h", "--help"}, "", "print this help"};

bool LooksLikeOption(std::string_view arg) {
  if (StartsWith(arg, "-")) return true;
  if (!StartsWith(arg, "/")) return false;
  // The word before any "=" (substr takes npos as "to the end").
  std::string_view word = arg.substr(0, arg.find('=')).substr(1);
  return word.find_first_of("/\\") == std::string_view::npos;
}

bool NamesOrMatchesFile(const std::string& path) {
  if (platform::IsFileAt(path) || platform::IsDirectory(path)) return true;
  std::vector<std::string> names;
  return platform::FindFiles(path, &names) && !names.empty();
}

bool TGivenOptions::Has(const TOption& option) const { return values_.count(&option) != 0; }

const std::vector<std::string>& TGivenOptions::Values(const TOption& option) const {
  static const std::vector<std::string> kNone;
  auto it = values_.find(&option);
  return it == values_.end() ? kNone : it->second;
}

std::string TGivenOptions::LastValue(const TOption& option) const {
  const std::vector<std::string>& values = Values(option);
  return values.empty() ? std::string() : values.back();
}

namespace {

std::string_view NameOf(const TOption& option) { return option.words[0]; }

// The option of |grammar| that the lower-cased argument |lower| gives, and
// in |*value| the rest of |arg| after a word that ends in "="; null when it
// is none of them.
const TOption* MatchOption(const TCommandGrammar& grammar, const std::string& arg,
                           const std::string& lower, std::string* value) {
  for (const TOption* option : grammar.options) {
    for (std::string_view word : option->words) {
      if (word.empty()) break;
      bool takes_value = EndsWith(word, "=");
      if (takes_value ? StartsWith(lower, word) : lower == word) {
        *value = takes_value ? arg.substr(word.size()) : std::string();
        return option;
      }
    }
  }
  return nullptr;
}

// The problem with one more occurrence of |option| with |value| after the
// values in |earlier|, by the option's own checks; empty when there is none.
std::string CheckOccurrence(const TOption& option, const std::vector<std::string>& earlier,
                            const std::string& value) {
  std::string name(NameOf(option));
  if ((option.checks & kGivenOnce) != 0 && !earlier.empty() && !earlier.back().empty()) {
    return name + " given twice";
  }
  if ((option.checks & kNeedsValue) != 0 && value.empty()) return name + " needs a value";
  return std::string();
}

// The first problem of the whole command line in |given|: an option that
// needs a pattern without one, then the grammar's rules.
std::string CheckWhole(const TCommandGrammar& grammar, const TGivenOptions& given) {
  for (const TOption* option : grammar.options) {
    if ((option->checks & kNeedsPattern) != 0 && given.Has(*option) && given.patterns.empty()) {
      return std::string(NameOf(*option)) + " given without " + std::string(grammar.pattern_noun);
    }
  }
  for (const TOptionRule& rule : grammar.rules) {
    bool has = given.Has(*rule.option), has_other = given.Has(*rule.other);
    std::string name(NameOf(*rule.option)), other(NameOf(*rule.other));
    if (rule.kind == TOptionRule::kNeeds && has && !has_other) return name + " needs " + other;
    if (rule.kind == TOptionRule::kExcludes && has && has_other) {
      return name + " and " + other + " exclude each other";
    }
  }
  return std::string();
}

}  // namespace

void ParseOptions(const std::vector<std::string>& args, const TCommandGrammar& grammar,
                  const FileTest& names_file, TGivenOptions* given) {
  *given = TGivenOptions();
  for (const std::string& arg : args) {
    std::string lower = AsciiLower(arg);
    std::string value;
    const TOption* option = MatchOption(grammar, arg, lower, &value);
    if (option == nullptr) {
      if (given->problem.empty() && LooksLikeOption(arg) && !names_file(arg)) {
        given->problem =
            "unknown option \"" + arg + "\" (see " + std::string(grammar.program) + " /help)";
      }
      // An empty argument names nothing; it is passed over.
      if (!arg.empty()) given->patterns.push_back(arg);
      continue;
    }
    if (option == &kHelpOption) given->help = true;
    std::vector<std::string>& values = given->values_[option];
    if (given->problem.empty()) given->problem = CheckOccurrence(*option, values, value);
    values.push_back(std::move(value));
  }
  if (given->problem.empty()) given->problem = CheckWhole(grammar, *given);
}

unsigned TakeCommonOptions(const TGivenOptions& given, CommonParams* params) {
  params->Files = given.patterns;
  params->OutputDirectory = given.LastValue(kOutputDirectoryOption);
  params->ShowInfo = given.Has(kInfoOption);
  params->KeepExisting = given.Has(kKeepOption);
  params->Quiet = given.Has(kQuietOption);
  params->UsageProblem = given.help ? std::string() : given.problem;
  unsigned banner = params->ShowInfo ? unsigned{kBannerFlag} : 0u;
  if (given.help) return banner | kUsageFlag | kHelpFlag;
  if (!params->UsageProblem.empty()) return banner | kUsageError;
  return banner | (params->Files.empty() ? 0u : unsigned{kRunFlag});
}

std::vector<OptionHelp> HelpLinesOf(const TCommandGrammar& grammar) {
  std::vector<OptionHelp> lines;
  lines.push_back({std::string(grammar.pattern_name), std::string(grammar.pattern_meaning)});
  for (const TOption* option : grammar.options) {
    std::string shown;
    for (std::string_view word : option->words) {
      if (word.empty()) break;
      if (!shown.empty()) shown += ", ";
      shown += word;
    }
    lines.push_back({shown + std::string(option->value), std::string(option->meaning)});
  }
  return lines;
}

namespace {

// Prints the usage line for kUsageFlag, and the option lines after it for
// kHelpFlag.
void PrintUsage(unsigned flags, std::string_view usage_line,
                const std::vector<OptionHelp>& options) {
  // The meanings start in one column; an option too long for it is followed
  // by two spaces, so that no line grows far beyond 80 characters.
  constexpr size_t kMeaningColumn = 25;
  if ((flags & kUsageFlag) == 0) return;
  WriteLine(usage_line);
  if ((flags & kHelpFlag) == 0) return;
  for (const OptionHelp& option : options) {
    std::string line = "  " + option.option;
    line.append(line.size() + 2 <= kMeaningColumn ? kMeaningColumn - line.size() : 2, ' ');
    line += option.meaning;
    WriteLine(line);
  }
}

}  // namespace

void HoldOwnConsoleWindow() {
  if (!platform::ConsoleIsOwnWindow()) return;
  std::string line = kPressAKeyLine;
  line += platform::kLineEnd;
  platform::WriteStandardError(line.data(), line.size());
  platform::WaitForKey();
}

int ActOnFlags(unsigned flags, std::string_view problem, std::string_view usage_line,
               const std::vector<OptionHelp>& options, const std::function<void()>& run) {
  if (flags & kBannerFlag) WriteLine(GetOwnVersionBanner());
  if ((flags & kUsageErrorFlag) != 0 && !problem.empty()) {
    // After the banner, before the usage line, when both go to one terminal.
    FlushConsole();
    WriteErrorLine(problem);
  }
  PrintUsage(flags, usage_line, options);
  if (flags & kRunFlag) run();
  FlushConsole();
  HoldOwnConsoleWindow();
  return (flags & kUsageErrorFlag) != 0 ? kFatalExitCode : RunExitCode();
}
