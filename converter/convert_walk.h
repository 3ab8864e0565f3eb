// convert_walk.h: ConvertPattern, the conversion of every file that one
// command-line argument (a pattern or a folder) names, read, converted and
// mostly written on worker threads, its lines printed in walk order.
#ifndef CONVERTER_CONVERT_WALK_H_
#define CONVERTER_CONVERT_WALK_H_

#include <string>
#include <unordered_set>

#include "common/files.h"
#include "common/inflate_stream.h"
#include "converter/input_list.h"

namespace glazemill {

// What every file of one conversion run shares, owned by the run driver.
struct TConversionRun {
  // The folder the outputs go into, which exists; empty for the current
  // folder.
  std::string OutputRoot;
  TOutputFormat Format = TOutputFormat::kTGA;
  bool KeepExisting = false;  // An existing file at an output name is left alone.
  bool StoreTEX = false;      // TEX pixels are stored, never packed.
  // The output names written so far, as the file system compares names,
  // so that a second input of the same output does not overwrite the first;
  // null: none are remembered.
  std::unordered_set<std::string>* Written = nullptr;
  // Keeps mirrored outputs inside OutputRoot and makes their folders; null:
  // mirrored outputs are refused as unsafe.
  ConfinedFolder* Directories = nullptr;
  // Pixel data of more stored and inflated bytes than this are streamed
  // through pieces, not held whole.
  uint64_t WholeDataLimit = kWholeDataLimit;
};

// Lines of the walk that come before an input is read.
extern const char kAlreadyWrittenLine[];
extern const char kKeptLine[];
extern const char kUnsafeOutputLine[];

// Converts every input of |argument|, a pattern or a folder (see
// CollectInputs), into |run|'s output folder: TEX textures into TGA or PNG
// images (LoadTEXData, WriteTEXImage, ReportTEXImage), or images into TEX textures. For each
// input it prints the path, then, in this order and before anything of the
// input's content is used: "  output file already written by this run, not
// overwritten" (a failure) when an earlier input of the run wrote the same
// output; for a mirrored output, "  unsafe output name" (a failure) when
// the output path would leave the output folder; with KeepExisting,
// "  file exists, kept" when a file stands at the output. Each ends the
// input's work. Then the input's own lines follow. Up to |workers| threads
// besides the calling one read and convert the inputs ahead of the one
// whose lines are printed, and write the outputs that no other file of the
// run can meet (WritableAhead); the others are written in turn, on the
// calling thread. The lines and the files are exactly those of a walk on
// one thread. Once interrupted, the walk goes on to the last input whose
// write a worker began, so that every file it leaves has its lines.
void ConvertPattern(const std::string& argument, const TConversionRun& run, unsigned workers);

}  // namespace glazemill

#endif  // CONVERTER_CONVERT_WALK_H_
