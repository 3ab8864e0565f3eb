// floor.cc: the work a perfect extractor or converter cannot avoid, and
// nothing else, on all threads.
//
//   floor archive ARCHIVE NAMEFILE   every entry of a VT7A or VSA archive,
//                                    inflated and written to its name
//   floor tex DIRECTORY              every *.tex file in it, as NAME.tga
//
// Writes below the current directory, making directories as they are
// needed. The archive's directory and the name file are read with the
// project's own routines, every entry is named as Packrift names it (the
// name list, else the fallback name), and then the threads take runs of
// neighbouring entries, read each run in one read, inflate with libdeflate
// and write each file in one write. Files are made in no particular order,
// nothing is checked and nothing is printed: this is what the programs would
// take if everything they do beyond that cost nothing. The thread count is
// the programs' (PACKRIFT_THREADS, GLAZEMILL_THREADS). Exits 1, with one line
// on standard error, when an input cannot be read or a file not written.
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/console.h"
#include "common/platform.h"
#include "common/thread_count.h"
#include "extractor/archive_header.h"
#include "extractor/name_list.h"
#include "extractor/output_name.h"

namespace {

using packrift::TDirEntry;

// A run of entries read at once: up to this many stored bytes or entries,
// whichever comes first (an entry larger than that is a run of its own).
constexpr uint64_t kRunBytes = 512 * 1024;
constexpr size_t kRunEntries = 256;

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "floor: %s\n", message.c_str());
  std::exit(1);
}

// Makes every directory along |path| (the path's own last part excluded).
void MakeParents(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0755);
  }
}

// Creates |path| and writes the |count| pieces of |pieces| into it, making
// its directories when they are missing.
void WriteFile(const std::string& path, iovec* pieces, int count) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 && errno == ENOENT) {
    MakeParents(path);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (fd < 0) Die("cannot create " + path);
  // One call for the whole file, unless the system takes less of it.
  while (count > 0) {
    ssize_t n = ::writev(fd, pieces, count);
    if (n < 0) Die("cannot write " + path);
    size_t left = static_cast<size_t>(n);
    for (; count > 0 && left >= pieces->iov_len; --count, ++pieces) left -= pieces->iov_len;
    if (count > 0) {
      pieces->iov_base = static_cast<uint8_t*>(pieces->iov_base) + left;
      pieces->iov_len -= left;
    }
  }
  ::close(fd);
}

// Runs |work| on |threads| threads, the calling one included.
template <typename Work>
void OnThreads(unsigned threads, Work work) {
  std::vector<std::thread> others;
  for (unsigned i = 1; i < threads; ++i) others.emplace_back(work);
  work();
  for (std::thread& t : others) t.join();
}

// Scratch of one thread, kept from file to file.
struct Scratch {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  std::vector<uint8_t> stored;
  std::vector<uint8_t> inflated;
  ~Scratch() { libdeflate_free_decompressor(decompressor); }
};

// Inflates the zlib stream of |in_size| bytes at |in| into scratch->inflated,
// |size| bytes long.
uint8_t* Inflate(Scratch* scratch, const uint8_t* in, size_t in_size, size_t size) {
  if (scratch->inflated.size() < size) scratch->inflated.resize(size);
  size_t produced = 0;
  if (libdeflate_zlib_decompress(scratch->decompressor, in, in_size, scratch->inflated.data(), size,
                                 &produced) != LIBDEFLATE_SUCCESS) {
    Die("a stream does not inflate");
  }
  return scratch->inflated.data();
}

// Entries [first, last) of the sorted directory, whose stored bytes lie
// in [begin, end) of the archive.
struct Run {
  size_t first, last;
  uint64_t begin, end;
};

uint64_t StoredLength(const TDirEntry& entry) {
  return entry.PackedSize != 0 ? entry.PackedSize : entry.Size;
}

// The output path of each entry: the name list's name, else the fallback
// name, with the backslashes of a name file turned into slashes.
std::vector<std::string> OutputPaths(const std::vector<TDirEntry>& entries,
                                     const packrift::TNameList* names,
                                     const std::string& archive_name) {
  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const TDirEntry& entry : entries) {
    std::string path(packrift::LookupName(names, entry.Hash));
    if (path.empty()) path = packrift::FallbackName(archive_name, entry.Hash);
    std::replace(path.begin(), path.end(), '\\', '/');
    paths.push_back(std::move(path));
  }
  return paths;
}

void ExtractArchive(const std::string& archive_path, const std::string& name_file,
                    unsigned threads) {
  platform::File file;
  packrift::TArchiveHeader header;
  packrift::TDirEntries entries;
  if (!file.OpenForReading(archive_path) || !packrift::ReadArchiveHeader(&file, &header) ||
      !packrift::ReadDirectory(&file, header, &entries)) {
    Die("cannot read the archive " + archive_path);
  }
  std::unique_ptr<packrift::TNameList> names;
  if (!packrift::LoadNameList({name_file}, &names, nullptr, threads)) std::exit(1);
  // In the order the data lie in, so that a run is one stretch of the file.
  std::sort(entries.begin(), entries.end(),
            [](const TDirEntry& a, const TDirEntry& b) { return a.Offset < b.Offset; });
  std::string archive_name = std::filesystem::path(archive_path).filename().string();
  std::vector<std::string> paths = OutputPaths(entries, names.get(), archive_name);

  std::vector<Run> runs;
  for (size_t i = 0; i < entries.size(); ++i) {
    uint64_t begin = entries[i].Offset, end = begin + StoredLength(entries[i]);
    Run* last = runs.empty() ? nullptr : &runs.back();
    if (last != nullptr && i - last->first < kRunEntries && begin <= last->end &&
        std::max(last->end, end) - last->begin <= kRunBytes) {
      last->last = i + 1;
      last->end = std::max(last->end, end);
    } else {
      runs.push_back(Run{i, i + 1, begin, end});
    }
  }

  std::atomic<size_t> next{0};
  OnThreads(threads, [&] {
    Scratch scratch;
    for (size_t r = next++; r < runs.size(); r = next++) {
      const Run& run = runs[r];
      size_t length = static_cast<size_t>(run.end - run.begin);
      if (scratch.stored.size() < length) scratch.stored.resize(length);
      if (!file.ReadAt(run.begin, scratch.stored.data(), length)) Die("cannot read the archive");
      for (size_t i = run.first; i < run.last; ++i) {
        const TDirEntry& entry = entries[i];
        const uint8_t* data = scratch.stored.data() + (entry.Offset - run.begin);
        if (entry.PackedSize != 0) data = Inflate(&scratch, data, entry.PackedSize, entry.Size);
        iovec piece{const_cast<uint8_t*>(data), entry.Size};
        WriteFile(paths[i], &piece, 1);
      }
    }
  });
}

uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Each TEX file as the TGA file Glazemill writes: the pixels inflated, red
// and blue exchanged, between an 18-byte header and the 26-byte footer.
void ConvertTextures(const std::string& directory, unsigned threads) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& item : std::filesystem::directory_iterator(directory)) {
    if (item.path().extension() == ".tex") inputs.push_back(item.path());
  }
  static const uint8_t kFooter[26] = {0,   0,   0,   0,   0,   0,   0,   0,   'T',
                                      'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N',
                                      '-', 'X', 'F', 'I', 'L', 'E', '.', 0};
  std::atomic<size_t> next{0};
  OnThreads(threads, [&] {
    Scratch scratch;
    for (size_t i = next++; i < inputs.size(); i = next++) {
      platform::File input;
      uint64_t size = 0;
      if (!input.OpenForReading(inputs[i].string()) || !input.Size(&size) || size < 24) {
        Die("cannot read " + inputs[i].string());
      }
      // The whole file in one read, as the converter reads header and data.
      if (scratch.stored.size() < size) scratch.stored.resize(size);
      if (!input.ReadAt(0, scratch.stored.data(), size)) Die("cannot read " + inputs[i].string());
      const uint8_t* tex = scratch.stored.data();
      uint32_t width = Load32(tex + 8), height = Load32(tex + 12);
      uint32_t data_size = Load32(tex + 16), packed_size = Load32(tex + 20);
      uint8_t* pixels = scratch.stored.data() + 24;
      if (packed_size != 0) pixels = Inflate(&scratch, pixels, packed_size, data_size);
      for (size_t p = 0; p + 4 <= data_size; p += 4) std::swap(pixels[p], pixels[p + 2]);
      uint8_t head[18] = {0, 0, 2};
      head[12] = static_cast<uint8_t>(width);
      head[13] = static_cast<uint8_t>(width >> 8);
      head[14] = static_cast<uint8_t>(height);
      head[15] = static_cast<uint8_t>(height >> 8);
      head[16] = 32;
      head[17] = 0x20;
      iovec pieces[3] = {{head, sizeof(head)},
                         {pixels, data_size},
                         {const_cast<uint8_t*>(kFooter), sizeof(kFooter)}};
      WriteFile(inputs[i].filename().string() + ".tga", pieces, 3);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess();
  InitConsole("floor");
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "archive" && argc == 4) {
    ExtractArchive(argv[2], argv[3], ThreadCount("PACKRIFT_THREADS"));
  } else if (mode == "tex" && argc == 3) {
    ConvertTextures(argv[2], ThreadCount("GLAZEMILL_THREADS"));
  } else {
    Die("usage: floor archive ARCHIVE NAMEFILE | floor tex DIRECTORY");
  }
  return 0;
}
