// command_line.cc: ParseCommandLine for the extractor.
#include "extractor/command_line.h"

#include "common/text.h"

namespace packrift {

const char kUsageLine[] =
    "Usage: Packrift <VT7AFiles/VSAFiles> [/names=<NameFile> "
    "[/generatenames=<AdditionalNameFile>] [/skipunknown]] [/info]";

namespace {

constexpr std::string_view kNamesOption = "/names=";
constexpr std::string_view kGenerateNamesOption = "/generatenames=";

// Sets a path option that may be given once; a second occurrence after a
// non-empty path is a usage error, and the later path replaces the earlier
// one either way.
void SetPathOption(const std::string& arg, size_t word_length, std::string* path, unsigned* flags) {
  if (!path->empty()) *flags |= kUsageError;
  *path = arg.substr(word_length);
}

// Adds the name file of one "/names=". An empty path names no file; a later
// "/names=" with a path takes its place.
void AddNameFile(std::string path, std::vector<std::string>* files) {
  if (!files->empty() && files->back().empty()) files->pop_back();
  files->push_back(std::move(path));
}

// Takes one argument into |params|; false when it is no option word.
bool TakeOption(const std::string& arg, TParamRec* params, unsigned* flags) {
  std::string lower = AsciiLower(arg);
  if (StartsWith(lower, kNamesOption)) {
    params->UseNames = true;
    AddNameFile(arg.substr(kNamesOption.size()), &params->NameFiles);
  } else if (StartsWith(lower, kGenerateNamesOption)) {
    params->GenerateNames = true;
    SetPathOption(arg, kGenerateNamesOption.size(), &params->AdditionalNameFile, flags);
  } else if (StartsWith(lower, kOutputDirectoryOption)) {
    SetPathOption(arg, kOutputDirectoryOption.size(), &params->OutputDirectory, flags);
    if (params->OutputDirectory.empty()) *flags |= kUsageError;
  } else if (lower == "/skipunknown") {
    params->SkipUnknown = true;
  } else if (lower == "/list") {
    params->ListEntries = true;
  } else if (lower == "/test") {
    params->TestEntries = true;
  } else if (lower == kKeepWord) {
    params->KeepExisting = true;
  } else if (lower == kInfoWord) {
    params->ShowInfo = true;
  } else if (IsHelpWord(lower)) {
    *flags |= kHelpFlag;
  } else {
    return false;
  }
  return true;
}

// The usage errors that only the whole command line shows.
bool IsIncomplete(const TParamRec& params) {
  bool archive_options = params.UseNames || params.ListEntries || params.TestEntries ||
                         params.KeepExisting || !params.OutputDirectory.empty();
  bool writes_nothing = params.ListEntries || params.TestEntries;
  return (params.GenerateNames && !params.UseNames) || (params.SkipUnknown && !params.UseNames) ||
         (archive_options && params.Files.empty()) ||
         (params.ListEntries && params.TestEntries) || (writes_nothing && params.GenerateNames);
}

}  // namespace

unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params) {
  if (args.empty()) return kUsageFlag;
  *params = TParamRec();
  unsigned flags = 0;
  for (const std::string& arg : args) {
    // An empty argument names nothing; it is passed over.
    if (!TakeOption(arg, params, &flags) && !arg.empty()) params->Files.push_back(arg);
  }
  unsigned banner = params->ShowInfo ? kBannerFlag : 0;
  if (flags & kHelpFlag) return banner | kUsageFlag | kHelpFlag;
  if (IsIncomplete(*params)) flags |= kUsageError;
  if (!params->Files.empty() && (flags & kUsageFlag) == 0) flags |= kRunFlag;
  return banner | flags;
}

std::vector<OptionHelp> HelpLines() {
  return {
      {"<VT7AFiles/VSAFiles>", "the archives: one or more patterns, * and ? in the last part"},
      {"/names=<NameFile>", "name the files through this name file; several are read in order"},
      {"/generatenames=<AdditionalNameFile>", "write names harvested from .xml/.joey files to it"},
      {"/skipunknown", "pass over the files that no name file names (needs /names=)"},
      {"/list", "list the entries (key, size, stored size or -, name); write nothing"},
      {"/test", "read and inflate every entry as extraction does; write nothing"},
      kOutputDirectoryHelp,
      kKeepHelp,
      kInfoHelp,
      kHelpHelp,
  };
}

}  // namespace packrift
