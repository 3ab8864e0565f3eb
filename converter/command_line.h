// command_line.h: the converter's parameter record and its command line.
#ifndef CONVERTER_COMMAND_LINE_H_
#define CONVERTER_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "common/run_flags.h"

// The converter lives in its own namespace so that its TParamRec and
// ParseCommandLine can share one test binary with the extractor's.
namespace glazemill {

// The converter's parameters, filled once by ParseCommandLine.
struct TParamRec {
  std::string Files;  // The TEX file pattern, as typed; empty until given.
  bool ShowInfo = false;
};

// Fills |params| from |args| (the arguments without the program's name) and
// returns the run flags. "/info" is matched after ASCII lower-casing; every
// other argument, switches included, is positional, and the first one is the
// pattern. No arguments, or a second positional one, is a usage error, which
// never comes with kRunFlag. With no arguments |params| is left as it was.
unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params);

extern const char kUsageLine[];

}  // namespace glazemill

#endif  // CONVERTER_COMMAND_LINE_H_
