// pattern_walk.h: WalkPattern, which turns one command-line pattern into a
// series of per-file jobs.
#ifndef COMMON_PATTERN_WALK_H_
#define COMMON_PATTERN_WALK_H_

#include <string>

#include "common/platform.h"

// Decides whether |file|, just opened and standing at 0, is of the program's
// format; fills |header| and leaves the file where the handler expects it.
template <typename Header>
using HeaderReader = bool (*)(platform::File* file, Header* header);

// Works on one recognised file; |name| is the matched name without any
// directory. Reports on standard output.
template <typename Header>
using FileHandler = void (*)(platform::File* file, const std::string& name, const Header& header);

// The lines the walk prints itself, the same in both programs.
std::string NoMatchesLine(const std::string& pattern);
extern const char kNotAccessibleLine[];

// Finds the files that match |pattern| and, for each, forms and prints its
// path, opens it, asks |read_header| and either prints |invalid_file_line|
// or calls |handle_file|, then closes it. Prints the no-match line when
// nothing matches; "  not accessible" for a match that cannot be opened.
template <typename Header>
void WalkPattern(const std::string& pattern, HeaderReader<Header> read_header,
                 FileHandler<Header> handle_file, const char* invalid_file_line);

// The directory part of |pattern|: up to and including its last "\" or "/"
// (or a colon that ends a drive name); empty when it has none.
std::string PatternDirectory(const std::string& pattern);

// Implementation details of the template.
namespace pattern_walk_internal {

template <typename Header>
struct Job {
  HeaderReader<Header> read_header;
  FileHandler<Header> handle_file;
  const char* invalid_file_line;
};

// Runs one job on an open file; false when the header reader refused it.
template <typename Header>
bool Process(platform::File* file, const std::string& name, void* context) {
  const Job<Header>& job = *static_cast<const Job<Header>*>(context);
  Header header{};
  if (!job.read_header(file, &header)) return false;
  job.handle_file(file, name, header);
  return true;
}

void Walk(const std::string& pattern, const char* invalid_file_line,
          bool (*process)(platform::File* file, const std::string& name, void* context),
          void* context);

}  // namespace pattern_walk_internal

template <typename Header>
void WalkPattern(const std::string& pattern, HeaderReader<Header> read_header,
                 FileHandler<Header> handle_file, const char* invalid_file_line) {
  pattern_walk_internal::Job<Header> job{read_header, handle_file, invalid_file_line};
  pattern_walk_internal::Walk(pattern, invalid_file_line, &pattern_walk_internal::Process<Header>,
                              &job);
}

#endif  // COMMON_PATTERN_WALK_H_
