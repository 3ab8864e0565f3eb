// command_line.cc: ParseCommandLine for the extractor, and its option table.
#include "extractor/command_line.h"

#include "common/text.h"

namespace packrift {

const char kUsageLine[] =
    "Usage: Packrift <VT7AFiles/VSAFiles> [/names=<NameFile> "
    "[/generatenames=<AdditionalNameFile>] [/skipunknown]] [/info]";

namespace {

// Neither kGivenOnce nor kNeedsValue is set: repeated values add up in order, and an empty
// "/names=" is accepted and left to NameFilesOf.
const TOption kNamesOption = {{"/names="},
                              "<NameFile>",
                              "name the files through this name file; several are read in order",
                              kNeedsPattern};
// An empty value is legal, so kNeedsValue is absent. kNeedsPattern is not needed either: the rule
// that asks for /names= brings that option's demand for an archive with it.
const TOption kGenerateNamesOption = {{"/generatenames="},
                                      "<AdditionalNameFile>",
                                      "write names harvested from .xml/.joey files to it",
                                      kGivenOnce};
const TOption kSkipUnknownOption = {
    {"/skipunknown"}, "", "pass over the files that no name file names (needs /names=)"};
const TOption kListOption = {{"/list"},
                             "",
                             "list the entries (key, size, stored size or -, name); write nothing",
                             kNeedsPattern};
const TOption kTestOption = {
    {"/test"}, "", "read and inflate every entry as extraction does; write nothing", kNeedsPattern};
const TOption kOnlyOption = {{"/only="},
                             "<Pattern>",
                             "only the entries whose output name matches; * spans folders",
                             kNeedsValue | kNeedsPattern};
const TOption kPackOption = {{"/pack="},
                             "<Archive>",
                             "pack the folder given into Archive (.vsa: VSA, else VT7A)",
                             kGivenOnce | kNeedsValue | kNeedsPattern};
const TOption kBaseOption = {{"/base="},
                             "<Original>",
                             "with /pack=: keep Original's entries, replace what changed",
                             kGivenOnce | kNeedsValue};
const TOption kStoreOption = {
    {"/store"}, "", "with /pack=: store every entry as it is, packing none"};

// The one description of the command line, used by both the parser and the help. It is built on
// the first call and then kept; it holds addresses of the options, not copies, so they must live
// as long as it does. A new option belongs in the list here, at the place where its help line is
// to print, and in a rule row for each option it needs or excludes.
const TCommandGrammar& Grammar() {
  static const TCommandGrammar grammar = {
      "Packrift",
      "<VT7AFiles/VSAFiles>",
      "the archives: one or more patterns, * and ? in the last part",
      "an archive",
      {&kNamesOption, &kGenerateNamesOption, &kSkipUnknownOption, &kListOption, &kTestOption,
       &kOnlyOption, &kPackOption, &kBaseOption, &kStoreOption, &kOutputDirectoryOption,
       &kKeepOption, &kQuietOption, &kInfoOption, &kHelpOption},
      {
          {TOptionRule::kNeeds, &kGenerateNamesOption, &kNamesOption},
          {TOptionRule::kNeeds, &kSkipUnknownOption, &kNamesOption},
          {TOptionRule::kExcludes, &kListOption, &kTestOption},
          {TOptionRule::kExcludes, &kListOption, &kGenerateNamesOption},
          {TOptionRule::kExcludes, &kTestOption, &kGenerateNamesOption},
          {TOptionRule::kNeeds, &kBaseOption, &kPackOption},
          {TOptionRule::kNeeds, &kStoreOption, &kPackOption},
          // A pack reads a folder and writes one archive: none of the
          // options of an extraction goes with it.
          {TOptionRule::kExcludes, &kPackOption, &kNamesOption},
          {TOptionRule::kExcludes, &kPackOption, &kGenerateNamesOption},
          {TOptionRule::kExcludes, &kPackOption, &kSkipUnknownOption},
          {TOptionRule::kExcludes, &kPackOption, &kListOption},
          {TOptionRule::kExcludes, &kPackOption, &kTestOption},
          {TOptionRule::kExcludes, &kPackOption, &kOnlyOption},
          {TOptionRule::kExcludes, &kPackOption, &kOutputDirectoryOption},
          {TOptionRule::kExcludes, &kPackOption, &kKeepOption},
      },
  };
  return grammar;
}

// The name files of the "/names=" values in order. An empty path names no
// file; a later "/names=" with a path takes its place.
std::vector<std::string> NameFilesOf(const std::vector<std::string>& values) {
  std::vector<std::string> files;
  for (const std::string& path : values) {
    // At most one empty path is ever held, at the end, since the next value of any kind removes
    // it. The values 2.txt, "", 1.txt give 2.txt, 1.txt; the values 1.txt, "" keep both.
    if (!files.empty() && files.back().empty()) files.pop_back();
    files.push_back(path);
  }
  return files;
}

// The line of a pack given anything but one folder.
constexpr char kPackFolderProblem[] = "/pack= takes one folder";

}  // namespace

unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params,
                          const FileTest& names_file) {
  if (args.empty()) return kUsageFlag;
  *params = TParamRec();
  TGivenOptions given;
  ParseOptions(args, Grammar(), names_file, &given);
  // Fills the CommonParams part, Files and UsageProblem included, so it has to run before the
  // folder check at the end reads them.
  unsigned flags = TakeCommonOptions(given, params);
  params->UseNames = given.Has(kNamesOption);
  params->NameFiles = NameFilesOf(given.Values(kNamesOption));
  // Presence and value are recorded apart, since "/generatenames=" with nothing after it still
  // turns the option on while AdditionalNameFile is empty.
  params->GenerateNames = given.Has(kGenerateNamesOption);
  params->AdditionalNameFile = given.LastValue(kGenerateNamesOption);
  params->SkipUnknown = given.Has(kSkipUnknownOption);
  params->ListEntries = given.Has(kListOption);
  params->TestEntries = given.Has(kTestOption);
  params->OnlyNames = given.Values(kOnlyOption);
  params->Pack = given.Has(kPackOption);
  params->PackArchive = given.LastValue(kPackOption);
  params->BaseArchive = given.LastValue(kBaseOption);
  params->StoreEntries = given.Has(kStoreOption);
  // The grammar's rules relate options to each other and do not count patterns, so the number of
  // folders is checked here. An earlier problem keeps its message, and a help request is not
  // turned into an error. No folder at all is left to kNeedsPattern. With "/pack=a dir other"
  // Files holds two, and the result is kUsageError.
  if (params->Pack && params->Files.size() > 1 && params->UsageProblem.empty() && !given.help) {
    params->UsageProblem = kPackFolderProblem;
    // Only the banner bit survives; the run bit must go, or the caller would be told to run a
    // rejected command line.
    flags = (flags & kBannerFlag) | kUsageError;
  }
  return flags;
}

std::vector<OptionHelp> HelpLines() { return HelpLinesOf(Grammar()); }

}  // namespace packrift
