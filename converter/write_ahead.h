// write_ahead.h: which inputs of one argument may have their output written
// on a worker thread, ahead of their turn: those whose output no other file
// of the run can meet.
#ifndef CONVERTER_WRITE_AHEAD_H_
#define CONVERTER_WRITE_AHEAD_H_

#include <string>
#include <unordered_set>
#include <vector>

#include "converter/input_list.h"

namespace glazemill {

// For each of |inputs| (one argument's, in walk order), whether its output
// may be made, written and closed on a worker before the inputs ahead of it
// are done, with the same files and lines as a walk on one thread. It may
// when its output cannot meet the output of an earlier input of the list
// (the same name, or one a directory of the other), nor any match name of
// a pattern (an input it may replace), and when it is none of |written|
// (the outputs of the run's earlier arguments, keyed as the walk keys
// them). A later output that meets it then waits for its turn, which comes
// after this one's. Names are compared as loosely as any file system may:
// letters of either case alike, both separators alike, the dots and spaces
// that end a segment dropped, and a name with a non-ASCII byte alike with
// every name of the same digits and punctuation (a case rule may turn one
// letter into one of another length); on Windows a name with a "~" (a
// short name may be another file's) meets every name. A mirrored output
// whose way below |output_root| holds anything but plain directories (a
// link the output folder follows may join two ways into one) makes every
// input of the list wait for its turn. An input that is not a file to be
// converted, or is read in its turn, is not written ahead.
std::vector<bool> WritableAhead(const std::vector<TInput>& inputs, const std::string& output_root,
                                const std::unordered_set<std::string>* written);

// The key of |output| among the outputs written by the run, as the file
// system compares names.
std::string WrittenKey(const std::string& output);

}  // namespace glazemill

#endif  // CONVERTER_WRITE_AHEAD_H_
