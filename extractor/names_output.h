// names_output.h: the names output file, where harvested candidates go.
#ifndef EXTRACTOR_NAMES_OUTPUT_H_
#define EXTRACTOR_NAMES_OUTPUT_H_

#include <span>
#include <string>
#include <string_view>

#include "common/platform.h"

namespace packrift {

// One candidate per line, each ended by the platform's line end, buffered.
// An empty path means standard output, where the lines mix with the progress
// lines in order.
class NamesOutput {
 public:
  NamesOutput() = default;
  NamesOutput(const NamesOutput&) = delete;
  NamesOutput& operator=(const NamesOutput&) = delete;
  ~NamesOutput();

  // Creates |path|, replacing an existing file; a link at |path| is
  // followed. False when it cannot be created, or when it leads to one of
  // |keep| (the run's name files, by identity), which is then left
  // untouched; the caller reports it.
  bool Create(const std::string& path, std::span<const platform::FileIdentity> keep = {});

  // Stores the identity of the open names output file; false when the
  // names go to standard output or no file is open.
  bool Identity(platform::FileIdentity* identity);

  // Appends |name| as one line; a name that a name-file line cannot hold
  // (IsNameFileLine false) is left out. Written nowhere once the file failed.
  void WriteName(std::string_view name);

  // Writes out what is buffered and closes the file. When any write failed,
  // prints "error writing to %s" once.
  void Close();

 private:
  void Flush();

  std::string path_;
  bool to_console_ = false;
  bool failed_ = false;
  platform::File file_;
  std::string buffer_;
};

}  // namespace packrift

#endif  // EXTRACTOR_NAMES_OUTPUT_H_
