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
constexpr std::string_view kPackOption = "/pack=";
constexpr std::string_view kBaseOption = "/base=";

// Sets the path of an option that may be given once and needs one: given
// twice or with no path, it is a usage error.
void SetOncePath(const std::string& arg, size_t word_size, std::string* path, unsigned* flags) {
  if (!path->empty()) *flags |= kUsageError;
  *path = arg.substr(word_size);
  if (path->empty()) *flags |= kUsageError;
}

// Sets "/generatenames=", which may be given once; a second occurrence after
// a non-empty path is a usage error, and the later path replaces the earlier
// one either way.
void SetAdditionalNameFile(const std::string& arg, TParamRec* params, unsigned* flags) {
  if (!params->AdditionalNameFile.empty()) *flags |= kUsageError;
  params->AdditionalNameFile = arg.substr(kGenerateNamesOption.size());
}

// Adds the name file of one "/names=". An empty path names no file; a later
// "/names=" with a path takes its place.
void AddNameFile(std::string path, std::vector<std::string>* files) {
  if (!files->empty() && files->back().empty()) files->pop_back();
  files->push_back(std::move(path));
}

// Takes one argument into |params| when it is one of the extractor's own
// option words; false when it is none.
bool TakeOwnOption(const std::string& arg, const std::string& lower, TParamRec* params,
                   unsigned* flags) {
  if (StartsWith(lower, kNamesOption)) {
    params->UseNames = true;
    AddNameFile(arg.substr(kNamesOption.size()), &params->NameFiles);
  } else if (StartsWith(lower, kGenerateNamesOption)) {
    params->GenerateNames = true;
    SetAdditionalNameFile(arg, params, flags);
  } else if (lower == "/skipunknown") {
    params->SkipUnknown = true;
  } else if (lower == "/list") {
    params->ListEntries = true;
  } else if (lower == "/test") {
    params->TestEntries = true;
  } else if (StartsWith(lower, kPackOption)) {
    params->Pack = true;
    SetOncePath(arg, kPackOption.size(), &params->PackArchive, flags);
  } else if (StartsWith(lower, kBaseOption)) {
    SetOncePath(arg, kBaseOption.size(), &params->BaseArchive, flags);
  } else if (lower == "/store") {
    params->StoreEntries = true;
  } else {
    return false;
  }
  return true;
}

// The usage errors of a pack: one folder, and none of the options that
// work on archives to extract. The pack's own options need "/pack=".
bool IsWrongPack(const TParamRec& params) {
  if (!params.Pack) return !params.BaseArchive.empty() || params.StoreEntries;
  bool extraction_options = params.UseNames || params.GenerateNames || params.SkipUnknown ||
                            params.ListEntries || params.TestEntries || params.KeepExisting ||
                            !params.OutputDirectory.empty();
  return params.Files.size() != 1 || extraction_options;
}

// The usage errors of the extractor's own options that only the whole
// command line shows.
bool IsIncomplete(const TParamRec& params) {
  if (IsWrongPack(params)) return true;
  bool archive_options = params.UseNames || params.ListEntries || params.TestEntries;
  bool writes_nothing = params.ListEntries || params.TestEntries;
  return (params.GenerateNames && !params.UseNames) || (params.SkipUnknown && !params.UseNames) ||
         (archive_options && params.Files.empty()) || (params.ListEntries && params.TestEntries) ||
         (writes_nothing && params.GenerateNames);
}

}  // namespace

unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params) {
  if (args.empty()) return kUsageFlag;
  *params = TParamRec();
  auto take_own = [params](const std::string& arg, const std::string& lower, unsigned* flags) {
    return TakeOwnOption(arg, lower, params, flags);
  };
  unsigned flags = TakeArguments(args, params, take_own);
  if (IsIncomplete(*params)) flags |= kUsageError;
  return FinishFlags(*params, flags);
}

std::vector<OptionHelp> HelpLines() {
  return {
      {"<VT7AFiles/VSAFiles>", "the archives: one or more patterns, * and ? in the last part"},
      {"/names=<NameFile>", "name the files through this name file; several are read in order"},
      {"/generatenames=<AdditionalNameFile>", "write names harvested from .xml/.joey files to it"},
      {"/skipunknown", "pass over the files that no name file names (needs /names=)"},
      {"/list", "list the entries (key, size, stored size or -, name); write nothing"},
      {"/test", "read and inflate every entry as extraction does; write nothing"},
      {"/pack=<Archive> <Folder>", "pack the files of Folder into Archive (.vsa: VSA, else VT7A)"},
      {"/base=<Original>", "with /pack=: keep Original's entries, replace what changed"},
      {"/store", "with /pack=: store every entry as it is, packing none"},
      kOutputDirectoryHelp,
      kKeepHelp,
      kInfoHelp,
      kHelpHelp,
  };
}

}  // namespace packrift
