// sandbox.h: the scratch directory a fuzz target works in, and the watch
// that proves a run created nothing outside it and left no file open.
//
// Layout, made once per process under $TMPDIR:
//   <root>/inputs/               files the target writes for the code under test
//   <root>/fence/fence/work/     the current directory while a Watch lives
//   <root>/names.out             the names output file, opened by the target
// The two fence levels hold nothing but the next level, so that a name that
// climbs out of work with ".." lands somewhere the check looks.
//
// Every open with write access, creat and mkdir of the process goes through
// the wrappers in sandbox.cc (linked with -Wl,--wrap), which note each call
// that succeeded while a watch is active. A _exit (the programs' Fatal path)
// during a watch becomes an abort, so that libFuzzer keeps the input.
//
// POSIX only: the fuzz targets are a native clang build.
#ifndef TESTS_FUZZ_SANDBOX_H_
#define TESTS_FUZZ_SANDBOX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Prints |message| and the watched calls to stderr and aborts: the one way a
// target reports a broken invariant.
[[noreturn]] void Fail(const std::string& message);

#define FUZZ_CHECK(condition, message)                                        \
  do {                                                                        \
    if (!(condition)) ::fuzz::Fail(std::string(#condition ": ") + (message)); \
  } while (0)

class Sandbox {
 public:
  // The process's sandbox, made on first use; the whole tree is removed
  // when the process ends normally.
  static Sandbox& Get();

  const std::string& root() const { return root_; }
  const std::string& inputs() const { return inputs_; }
  const std::string& work() const { return work_; }
  std::string names_output() const { return root_ + "/names.out"; }

  // Writes |bytes| as inputs/<name>; returns the absolute path.
  std::string WriteInput(const std::string& name, std::string_view bytes);

  // Writes |bytes| as work/<relative>, making directories; the code under
  // test reads it as one of its own files. Backslashes separate directories.
  void WriteWorkFile(const std::string& relative, std::string_view bytes);

  // Removes every file below work and the files in inputs. Directories stay;
  // each input's run finds them through a directory cache of its own.
  void RemoveFiles();

  // Checks that the fences and the root hold only what the layout says.
  void CheckFences() const;

 private:
  Sandbox();
  std::string root_;
  std::string inputs_;
  std::string work_;
};

// One watched call of the code under test.
struct WatchedCall {
  std::string what;      // "open", "creat", "mkdir".
  std::string path;      // As passed to the system.
  std::string absolute;  // Made absolute against the current directory and
                         // with "." and ".." resolved as text.
};

// While a Watch lives, work is the current directory (libFuzzer's own
// files, named relative to the directory it was started in, are written
// between runs) and the wrappers record every successful creating or
// writing call until Check(). Check() fails when any of them lies outside
// work (except the names output file), when the number of open descriptors
// differs from when the watch began, or when a fence holds something.
class Watch {
 public:
  Watch();
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  void Check();
  const std::vector<WatchedCall>& calls() const;

 private:
  std::string previous_directory_;
};

// |path| (absolute) with "." and ".." resolved as text and runs of "/"
// merged.
std::string NormalizeAbsolute(const std::string& path);

// True when |absolute| is |directory| or lies below it.
bool IsInside(const std::string& absolute, const std::string& directory);

// The number of open file descriptors of the process.
size_t OpenDescriptorCount();

// Every regular file below |directory|, as paths relative to it.
std::vector<std::string> FilesBelow(const std::string& directory);

// The whole content of the file at |path|; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* content);

}  // namespace fuzz

#endif  // TESTS_FUZZ_SANDBOX_H_
