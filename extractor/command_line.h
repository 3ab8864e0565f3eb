// command_line.h: the extractor's parameter record and its command line.
#ifndef EXTRACTOR_COMMAND_LINE_H_
#define EXTRACTOR_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "common/run_flags.h"

namespace packrift {

// The extractor's parameters, filled once by ParseCommandLine.
struct TParamRec {
  std::string Files;               // The archive pattern, as typed.
  std::string NameFile;            // After "/names=".
  std::string AdditionalNameFile;  // After "/generatenames="; empty: standard output.
  bool UseNames = false;
  bool GenerateNames = false;
  bool SkipUnknown = false;
  bool ShowInfo = false;
};

// Fills |params| from |args| (the arguments without the program's name) and
// returns the run flags. Option words are matched after ASCII lower-casing;
// their paths keep their case. A usage error never comes with kRunFlag.
unsigned ParseCommandLine(const std::vector<std::string>& args, TParamRec* params);

extern const char kUsageLine[];

}  // namespace packrift

#endif  // EXTRACTOR_COMMAND_LINE_H_
