// run_flags.h: what a program's command line asks it to do.
#ifndef COMMON_RUN_FLAGS_H_
#define COMMON_RUN_FLAGS_H_

#include <string>
#include <vector>

// Three independent flags, the result of each program's ParseCommandLine,
// acted on in the order banner, usage, run. A usage error never comes with
// kRunFlag.
enum RunFlags : unsigned {
  kUsageFlag = 1,
  kBannerFlag = 2,
  kRunFlag = 4,
};

// The arguments of main() without the program's own name. A process may be
// started with no arguments at all, not even its name (argc 0).
inline std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc <= 0) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

#endif  // COMMON_RUN_FLAGS_H_
