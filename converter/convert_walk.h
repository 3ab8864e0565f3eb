// convert_walk.h: ConvertPattern, the conversion of every TEX file that one
// pattern matches, read ahead on worker threads and written in walk order.
#ifndef CONVERTER_CONVERT_WALK_H_
#define CONVERTER_CONVERT_WALK_H_

#include <string>
#include <vector>

#include "converter/tex_format.h"

namespace glazemill {

// Walks |pattern|, converting every TEX file that matches (LoadTEXData, then
// SaveTEX) into |run|'s output directory. Up to |workers| threads besides the
// calling one read, inflate and swap the files ahead of the one being
// written; the lines and the TGA files are exactly those of a walk on one
// thread.
void ConvertPattern(const std::string& pattern, const TConversionRun& run, unsigned workers);

// For each of the walk's match names (without directory), whether it must
// be read only after the matches before it are converted: its name may be
// the TGA file that one of them writes. Names are compared with A-Z folded
// and every other non-ASCII byte taken as equal, so that no case rule of a
// file system can make two names one unseen. Exposed for tests.
std::vector<bool> ReadInTurn(const std::vector<std::string>& names);

}  // namespace glazemill

#endif  // CONVERTER_CONVERT_WALK_H_
