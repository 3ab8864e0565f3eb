// command_line.h: the extractor's parameter record and its command line.
#ifndef EXTRACTOR_COMMAND_LINE_H_
#define EXTRACTOR_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "common/run_flags.h"

namespace packrift {

// The extractor's parameters, filled once by ParseCommandLine: the archive
// patterns and the options both programs take, and the extractor's own.
struct TParamRec : CommonParams {
  std::vector<std::string> NameFiles;  // After each "/names=", in order.
  std::string AdditionalNameFile;      // After "/generatenames="; empty: standard output.
  bool UseNames = false;
  bool GenerateNames = false;
  bool SkipUnknown = false;
  bool ListEntries = false;  // "/list": print the directories, read nothing more.
  bool TestEntries = false;  // "/test": read and inflate, write nothing.
  // After each "/only=": only the entries whose output name matches one of
  // them are extracted, listed or tested; empty: every entry.
  std::vector<std::string> OnlyNames;
  // "/pack=ARCHIVE": pack the one folder that Files holds into ARCHIVE.
  bool Pack = false;
  std::string PackArchive;
  std::string BaseArchive;    // After "/base=": the archive a pack patches.
  bool StoreEntries = false;  // "/store": a pack stores every entry as it is.
};

// Fills |params| from |args| (the arguments without the program's name) and
// returns the run flags. Option words are matched after ASCII lower-casing;
// their paths keep their case. Every other argument except an empty one is a
// pattern. A help word asks for the help and nothing else but the banner.
// Usage errors, the first of them said in params->UsageProblem: an argument
// that looks like an option (LooksLikeOption), is none and for which
// |names_file| is false; "/generatenames=" or "/skipunknown" without
// "/names="; any option that works on archives without a pattern;
// "/generatenames=" or "/outdir=" given again after one with a path;
// "/outdir=" or "/only=" with nothing after "="; "/list" with "/test";
// "/list" or "/test" with "/generatenames="; "/pack=" or "/base=" given again
// or with nothing after "="; "/base=" or "/store" without "/pack="; "/pack="
// with more than one folder, or with an option of extraction ("/names=",
// "/list", "/test", "/only=", "/outdir=", "/keep" ...). With no arguments the
// result is kUsageFlag alone and |params| is left as it was.
unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params,
                          const FileTest& names_file = NamesOrMatchesFile);

extern const char kUsageLine[];

// The option lines of the help, in the order printed.
std::vector<OptionHelp> HelpLines();

}  // namespace packrift

#endif  // EXTRACTOR_COMMAND_LINE_H_
