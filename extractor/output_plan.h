// output_plan.h: which entries of an archive may have their files made,
// written and closed on the workers, out of directory order.
//
// The lines of a run come out in directory order, and so do the files that
// depend on one another: two entries of one name (the later one replaces
// the earlier), an entry whose file stands where another needs a directory,
// a location file that a harvest reads. Any other entry's file meets no
// other output of the run, so the moment it is made is not seen: it may be
// made as soon as its bytes are ready, on whichever thread holds them.
#ifndef EXTRACTOR_OUTPUT_PLAN_H_
#define EXTRACTOR_OUTPUT_PLAN_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace packrift {

// The path that |name| opens below the output folder, as the build compares
// file names: "\" and runs of separators read as one "/", "." segments
// dropped, the text ending at its first NUL, and, when |ignore_case|, A-Z
// folded. Empty when it names no file, or when the name must be taken to
// meet any other: a ".." segment, a name that ends in a separator (its
// creation may make a directory), and, where names ignore letter case, a
// segment that the system may read as another name (bytes past ASCII, whose
// case folding is the system's; "~", which short names hold; ":" of a
// stream; a final "." or " ", which the system drops; a device name).
std::string OutputKey(std::string_view name, bool ignore_case);

// Whether a harvest reads the file of |name| (an XML or script file).
bool IsHarvestedName(std::string_view name);

struct TOutputPlan {
  // Per entry: its file meets no other entry's and may be made on a worker.
  std::vector<bool> lone;
  // Per entry: its harvest may run on the worker that wrote it, from its
  // bytes: the file is lone, and its location file is neither written by
  // the run nor the file that |rereads| names.
  std::vector<bool> lone_harvest;
  // The directories along every name that the run writes, as relative
  // paths, each once, every one listed after those above it: where a link
  // would lead two names to one file.
  std::vector<std::string> directories;
};

// The plan for the entries named |names|, in directory order. |harvest|:
// names are generated, so location files are read; |rereads|(name) tells
// whether the location file of |name| is read again at every use (the
// names output). Names refused before anything is made (unsafe, or longer
// than any path) play no part. One name that may meet any other, or of more
// than 64 segments, leaves no entry lone.
TOutputPlan PlanOutputs(const std::vector<std::string_view>& names, bool harvest,
                        const std::function<bool(const std::string&)>& rereads, bool ignore_case);

}  // namespace packrift

#endif  // EXTRACTOR_OUTPUT_PLAN_H_
