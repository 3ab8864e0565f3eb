// command_line.h: the converter's parameter record and its command line.
#ifndef CONVERTER_COMMAND_LINE_H_
#define CONVERTER_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "common/run_flags.h"

// The converter lives in its own namespace so that its TParamRec and
// ParseCommandLine can share one test binary with the extractor's.
namespace glazemill {

// The converter's parameters, filled once by ParseCommandLine: the patterns
// and folders of the inputs, the options both programs take and the
// converter's own.
struct TParamRec : CommonParams {
  bool WritePNG = false;  // "/png": PNG images instead of TGA.
  bool ToTEX = false;     // "/totex": TGA and PNG images back into TEX.
  bool StoreTEX = false;  // "/store": TEX pixels stored, not packed.
};

// Fills |params| from |args| (the arguments without the program's name) and
// returns the run flags. The option words are matched after ASCII
// lower-casing; every other argument except an empty one is a pattern or a
// folder. A help word asks for the help and nothing else but the banner.
// Usage errors, the first of them said in params->UsageProblem: an argument
// that looks like an option (LooksLikeOption), is none and for which
// |names_file| is false; "/keep", "/quiet", "/outdir=", "/png", "/totex" or
// "/store" without a pattern, "/outdir=" given again after one with a path
// or with no path, "/png" with "/totex", "/store" without "/totex". With no
// arguments the result is kUsageFlag alone and |params| is left as it was.
unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params,
                          const FileTest& names_file = NamesOrMatchesFile);

extern const char kUsageLine[];

// The option lines of the help, in the order printed.
std::vector<OptionHelp> HelpLines();

}  // namespace glazemill

#endif  // CONVERTER_COMMAND_LINE_H_
