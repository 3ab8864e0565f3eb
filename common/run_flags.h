// run_flags.h: what a program's command line asks it to do.
#ifndef COMMON_RUN_FLAGS_H_
#define COMMON_RUN_FLAGS_H_

// Three independent flags, the result of each program's ParseCommandLine,
// acted on in the order banner, usage, run. A usage error never comes with
// kRunFlag.
enum RunFlags : unsigned {
  kUsageFlag = 1,
  kBannerFlag = 2,
  kRunFlag = 4,
};

#endif  // COMMON_RUN_FLAGS_H_
