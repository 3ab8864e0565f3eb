// fuzz_archive.cc: the archive header, the directory and the extraction of
// every entry, run as Packrift's driver runs them (with worker threads), on
// hostile input: once with the entries held whole, once with every entry
// streamed through pieces, as entries too large to hold are.
//
// Input: one flags byte, a 16-bit little-endian length N, N bytes of name
// file, and the rest is the archive. Flags:
//   1  load the name file      2  /skipunknown      4  generate names
//   8  aim the directory's hashes at name-file lines (Hash % line count), so
//      that named entries, hostile names included, are the common case
//
// Checked for every input and both runs, beyond "no crash": the console lines are exactly
// those an independent reading of the archive predicts; every output file
// holds the stored bytes, or their inflation by zlib itself; no file is
// created or opened for writing outside the work directory; nothing is left
// open; an "error opening output file" happened only where the file system
// really cannot hold the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/inflate_stream.h"
#include "common/pattern_walk.h"
#include "common/platform.h"
#include "extractor/archive_header.h"
#include "extractor/extract_archive.h"
#include "extractor/name_list.h"
#include "extractor/names_output.h"
#include "tests/fuzz/reference.h"
#include "tests/fuzz/sandbox.h"

namespace packrift {

namespace {

enum Flags : uint8_t {
  kUseNames = 1,
  kSkipUnknown = 2,
  kGenerateNames = 4,
  kAimHashes = 8,
};

const char kArchiveName[] = "fz.vt7a";
// Threads that read and inflate entries ahead, as in a run on a machine of
// several cores.
constexpr unsigned kWorkers = 3;
const char kInvalidLine[] = "  not a valid VT7A or VSA file";

std::string g_console;

// The layout of a recognised archive, read independently of the project.
struct Layout {
  bool valid = false;
  bool vt7a = false;
  uint32_t count = 0;
  uint64_t header_size = 0;
  uint64_t entry_size = 0;
  bool directory_fits = false;
};

Layout ReadLayout(const std::string& archive) {
  Layout layout;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(archive.data());
  if (archive.size() < 4) return layout;
  if (std::memcmp(p, "VT7A", 4) == 0 && archive.size() >= 16) {
    layout = {true, true, reference::LoadU32(p + 12), 16, 16, false};
  } else if (std::memcmp(p, "AUFS", 4) == 0 && archive.size() >= 8) {
    layout = {true, false, reference::LoadU32(p + 4), 8, 12, false};
  } else {
    return layout;
  }
  layout.directory_fits = archive.size() - layout.header_size >= layout.entry_size * layout.count;
  return layout;
}

struct Entry {
  uint32_t hash, offset, size, packed;
};

Entry EntryAt(const std::string& archive, const Layout& layout, uint32_t i) {
  const uint8_t* p =
      reinterpret_cast<const uint8_t*>(archive.data()) + layout.header_size + layout.entry_size * i;
  return {reference::LoadU32(p), reference::LoadU32(p + 4), reference::LoadU32(p + 8),
          layout.vt7a ? reference::LoadU32(p + 12) : 0};
}

void StoreU32(char* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(value >> (8 * i));
}

// Points every directory entry at the hash of one of the name-file lines.
void AimHashes(const std::vector<std::string>& lines, std::string* archive) {
  Layout layout = ReadLayout(*archive);
  if (!layout.valid || !layout.directory_fits || lines.empty()) return;
  for (uint32_t i = 0; i < layout.count; ++i) {
    char* p = archive->data() + layout.header_size + layout.entry_size * i;
    const std::string& line =
        lines[reference::LoadU32(reinterpret_cast<uint8_t*>(p)) % lines.size()];
    StoreU32(p, reference::Hash(reference::HashedText(line)));
  }
}

// An entry that the run reported as written, with what it must hold.
struct Written {
  std::string name;
  std::string content;
};

// The path the system sees for an output name: backslashes are separators,
// the text ends at its first NUL, runs of separators are one, and "."
// segments name the folder they are in, so ".//d/./f" is "d/f" and "d/." is
// "d".
std::string SystemPath(const std::string& name) {
  std::string text(name.c_str());
  std::string path;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string::npos) end = text.size();
    std::string segment = text.substr(start, end - start);
    if (!segment.empty() && segment != ".") path += (path.empty() ? "" : "/") + segment;
    start = end + 1;
  }
  bool directory = !text.empty() && (text.back() == '/' || text.back() == '\\');
  if (directory && !path.empty()) path += '/';
  return path;
}

// Reads the console lines against the expectation, one cursor through them.
class Lines {
 public:
  explicit Lines(const std::string& text) {
    const std::string_view eol = platform::kLineEnd;
    FUZZ_CHECK(text.empty() || text.ends_with(eol), "console output does not end in a line end");
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find(eol, pos);
      lines_.push_back(text.substr(pos, end - pos));
      pos = end + eol.size();
    }
  }
  void Expect(const std::string& line) {
    FUZZ_CHECK(at_ < lines_.size(), "missing line \"" + line + "\"");
    FUZZ_CHECK(lines_[at_] == line, "line " + std::to_string(at_) + " is \"" + lines_[at_] +
                                        "\", expected \"" + line + "\"");
    ++at_;
  }
  bool Take(const std::string& line) {
    if (at_ < lines_.size() && lines_[at_] == line) {
      ++at_;
      return true;
    }
    return false;
  }
  void ExpectEnd() { FUZZ_CHECK(at_ == lines_.size(), "unexpected line \"" + lines_[at_] + "\""); }

 private:
  std::vector<std::string> lines_;
  size_t at_ = 0;
};

// Follows the extraction entry by entry as the archive's bytes dictate.
void CheckEntries(const std::string& archive, const Layout& layout, uint8_t flags,
                  const std::map<uint32_t, std::string>& names, Lines* lines,
                  std::vector<Written>* written, std::vector<std::string>* refused) {
  for (uint32_t i = 0; i < layout.count; ++i) {
    Entry entry = EntryAt(archive, layout, i);
    std::string name;
    if (flags & kUseNames) {
      auto it = names.find(entry.hash);
      if (it != names.end()) name = it->second;
    }
    if (name.empty()) {
      if (flags & kSkipUnknown) continue;
      name = std::string(kArchiveName) + "_" + reference::HexKey(entry.hash) + ".dat";
    }
    lines->Expect("  " + reference::HexKey(entry.hash) + " " + name);
    if (!reference::IsSafeOutputName(name)) {
      lines->Expect("    unsafe output name");
      continue;
    }
    uint64_t length = entry.packed != 0 ? entry.packed : entry.size;
    if (uint64_t{entry.offset} + length > archive.size()) {
      lines->Expect("    read error");
      continue;
    }
    std::string content = archive.substr(entry.offset, length);
    if (entry.packed != 0) {
      std::string inflated;
      if (reference::Inflate(reinterpret_cast<const uint8_t*>(content.data()), content.size(),
                             entry.size, &inflated)) {
        content = std::move(inflated);
      } else {
        lines->Expect("    decompression error");
      }
    }
    if (lines->Take("    error opening output file")) {
      refused->push_back(name);
      continue;
    }
    FUZZ_CHECK(!lines->Take("    write error"), "a write failed in the sandbox: " + name);
    written->push_back({name, std::move(content)});
    if ((flags & kGenerateNames) && name.size() >= 5 &&
        name.compare(name.size() - 5, 5, ".joey") == 0) {
      lines->Take("    warning: cannot open " + name + " to generate names") ||
          lines->Take("    warning: could not read from " + name + " to generate names");
    }
  }
}

// Every output file holds what the last entry written to it holds, and the
// work directory holds no other file.
void CheckFiles(const std::vector<Written>& written) {
  std::map<std::pair<dev_t, ino_t>, const Written*> last;
  for (const Written& w : written) {
    struct stat st;
    FUZZ_CHECK(::stat(SystemPath(w.name).c_str(), &st) == 0 && S_ISREG(st.st_mode),
               "no output file for \"" + w.name + "\"");
    last[{st.st_dev, st.st_ino}] = &w;
  }
  for (const auto& [id, w] : last) {
    std::string content;
    FUZZ_CHECK(fuzz::ReadWholeFile(SystemPath(w->name), &content), "cannot read " + w->name);
    FUZZ_CHECK(content == w->content, "\"" + w->name + "\" holds " +
                                          std::to_string(content.size()) + " bytes, not the " +
                                          std::to_string(w->content.size()) + " expected");
  }
  for (const std::string& file : fuzz::FilesBelow(".")) {
    struct stat st;
    FUZZ_CHECK(::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode),
               "not a regular file: " + file);
    FUZZ_CHECK(last.count({st.st_dev, st.st_ino}) == 1, "a file nobody wrote: " + file);
  }
}

// A file that the run could not create must be impossible to create now:
// what stands in its way (a file where a directory belongs, a directory
// where the file belongs, a name too long) only grows during a run.
void CheckRefusals(const std::vector<std::string>& refused) {
  for (const std::string& name : refused) {
    std::string path = SystemPath(name);
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      ::mkdir(path.substr(0, slash).c_str(), 0777);
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd >= 0) ::close(fd);
    FUZZ_CHECK(fd < 0, "\"" + name + "\" was refused but can be created");
  }
}

void CheckRun(const std::string& archive_path, const std::string& archive, uint8_t flags,
              const std::vector<std::string>& name_lines) {
  Lines lines(g_console);
  lines.Expect(archive_path);
  Layout layout = ReadLayout(archive);
  std::vector<Written> written;
  std::vector<std::string> refused;
  if (!layout.valid) {
    lines.Expect(kInvalidLine);
  } else if (layout.count == 0) {
    lines.Expect("  archive is empty");
  } else if (!layout.directory_fits) {
    lines.Expect("  error reading structures");
  } else {
    CheckEntries(archive, layout, flags, reference::NameMap(name_lines), &lines, &written,
                 &refused);
  }
  lines.ExpectEnd();
  CheckFiles(written);
  CheckRefusals(refused);
}

void Run(const std::string& archive_path, const std::string& names_path, uint8_t flags,
         uint64_t whole_data_limit) {
  fuzz::Sandbox& sandbox = fuzz::Sandbox::Get();
  std::unique_ptr<TNameList> names;
  if (flags & kUseNames) {
    FUZZ_CHECK(LoadNameList({names_path}, &names), "the name file was not read");
  }
  NamesOutput output;
  if (flags & kGenerateNames) {
    FUZZ_CHECK(output.Create(sandbox.names_output()), "no names output file");
  }
  ConfinedFolder directories;
  TExtractionRun run;
  run.SkipUnknown = (flags & kSkipUnknown) != 0;
  run.Names = names.get();
  run.Output = (flags & kGenerateNames) ? &output : nullptr;
  run.Directories = &directories;
  run.Threads = ShareThreads(kWorkers + 1, run.Action, run.Output != nullptr, false);
  run.WholeDataLimit = whole_data_limit;
  WalkPattern(archive_path, kInvalidLine, [&run](platform::File* file, const std::string& name) {
    TArchiveHeader header;
    if (!ReadArchiveHeader(file, &header)) return false;
    ExtractArchive(file, name, header, run);
    return true;
  });
  output.Close();
  names.reset();
  FlushConsole();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Sandbox::Get();
  SetConsoleSink(&g_console);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint8_t flags = data[0];
  size_t names_size = data[1] | (data[2] << 8);
  if (names_size > size - 3) names_size = size - 3;
  std::string names_text(reinterpret_cast<const char*>(data + 3), names_size);
  std::string archive(reinterpret_cast<const char*>(data + 3 + names_size), size - 3 - names_size);
  std::vector<std::string> name_lines = reference::NameFileLines(names_text);
  if (flags & kAimHashes) AimHashes(name_lines, &archive);

  fuzz::Sandbox& sandbox = fuzz::Sandbox::Get();
  // Held whole as in most runs, then every entry streamed (the limit 0).
  for (uint64_t whole_data_limit : {kWholeDataLimit, uint64_t{0}}) {
    std::string archive_path = sandbox.WriteInput(kArchiveName, archive);
    // After a UTF-8 byte order mark, which the loader drops, so that the
    // name file holds exactly the lines of |names_text|, however that begins.
    std::string names_path = sandbox.WriteInput("names.txt", "\xEF\xBB\xBF" + names_text);
    g_console.clear();
    {
      fuzz::Watch watch;
      Run(archive_path, names_path, flags, whole_data_limit);
      watch.Check();
      CheckRun(archive_path, archive, flags, name_lines);
    }
    sandbox.RemoveFiles();
  }
  return 0;
}

}  // namespace packrift
