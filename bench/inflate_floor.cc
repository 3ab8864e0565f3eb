// inflate_floor.cc: the inflation a run cannot avoid, and nothing else.
//
// Reads VT7A archives or TEX textures and inflates every packed entry into
// memory, writing nothing: with the time to write the same bytes (cp), this
// is the floor of an extraction or a conversion on one thread. Buffers are
// reused from stream to stream, so what is timed is reading and inflating.
//
//   inflate_floor [--zlib] vt7a ARCHIVE...
//   inflate_floor [--zlib] tex DIRECTORY     every *.tex file in it
//
// Prints one line, "streams N in BYTES out BYTES", and exits 1 when a stream
// does not inflate to its stated size.
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Totals {
  uint64_t streams = 0;
  uint64_t in = 0;
  uint64_t out = 0;
};

bool g_use_zlib = false;
std::vector<uint8_t> g_packed;
std::vector<uint8_t> g_inflated;

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "inflate_floor: %s\n", message.c_str());
  std::exit(1);
}

uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void ReadAt(int fd, uint64_t offset, size_t size, uint8_t* out, const std::string& path) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n <= 0) Die("cannot read " + path);
    done += static_cast<size_t>(n);
  }
}

bool InflateWithZlib(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<uint8_t*>(in);
  stream.avail_in = static_cast<uInt>(in_size);
  stream.next_out = out;
  stream.avail_out = static_cast<uInt>(out_size);
  int result = inflate(&stream, Z_FINISH);
  bool ok = result == Z_STREAM_END && stream.total_out == out_size;
  inflateEnd(&stream);
  return ok;
}

// Inflates the |in_size| bytes of g_packed into g_inflated, which must come
// to exactly |size| bytes.
void Inflate(size_t in_size, size_t size, Totals* totals) {
  static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (g_inflated.size() < size) g_inflated.resize(size);
  bool ok;
  if (g_use_zlib) {
    ok = InflateWithZlib(g_packed.data(), in_size, g_inflated.data(), size);
  } else {
    size_t produced = 0;
    ok = libdeflate_zlib_decompress(decompressor, g_packed.data(), in_size, g_inflated.data(), size,
                                    &produced) == LIBDEFLATE_SUCCESS &&
         produced == size;
  }
  if (!ok) Die("a stream does not inflate to its size");
  totals->streams += 1;
  totals->in += in_size;
  totals->out += size;
}

void InflateArchive(const std::string& path, Totals* totals) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) Die("cannot open " + path);
  uint8_t header[16];
  ReadAt(fd, 0, sizeof(header), header, path);
  if (std::memcmp(header, "VT7A", 4) != 0) Die(path + " is not a VT7A archive");
  uint32_t count = Load32(header + 12);
  std::vector<uint8_t> directory(static_cast<size_t>(count) * 16);
  ReadAt(fd, 16, directory.size(), directory.data(), path);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = directory.data() + 16 * static_cast<size_t>(i);
    uint32_t packed_size = Load32(entry + 12);
    if (packed_size == 0) continue;
    if (g_packed.size() < packed_size) g_packed.resize(packed_size);
    ReadAt(fd, Load32(entry + 4), packed_size, g_packed.data(), path);
    Inflate(packed_size, Load32(entry + 8), totals);
  }
  ::close(fd);
}

void InflateTexture(const std::string& path, Totals* totals) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) Die("cannot open " + path);
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size < 24) Die(path + " is not a TEX file");
  size_t size = static_cast<size_t>(st.st_size);
  // The whole file in one read, as the converter reads header and data.
  if (g_packed.size() < size) g_packed.resize(size);
  ReadAt(fd, 0, size, g_packed.data(), path);
  ::close(fd);
  uint32_t data_size = Load32(g_packed.data() + 16);
  uint32_t packed_size = Load32(g_packed.data() + 20);
  if (packed_size == 0) return;
  if (24 + static_cast<size_t>(packed_size) > size) Die(path + " is cut short");
  std::memmove(g_packed.data(), g_packed.data() + 24, packed_size);
  Inflate(packed_size, data_size, totals);
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--zlib") == 0) {
    g_use_zlib = true;
    ++arg;
  }
  if (argc - arg < 2) Die("usage: inflate_floor [--zlib] vt7a ARCHIVE... | tex DIRECTORY");
  std::string mode = argv[arg++];
  Totals totals;
  if (mode == "vt7a") {
    for (; arg < argc; ++arg) InflateArchive(argv[arg], &totals);
  } else if (mode == "tex") {
    for (const auto& item : std::filesystem::directory_iterator(argv[arg])) {
      if (item.path().extension() == ".tex") InflateTexture(item.path().string(), &totals);
    }
  } else {
    Die("unknown mode " + mode);
  }
  std::printf("streams %llu in %llu out %llu\n", static_cast<unsigned long long>(totals.streams),
              static_cast<unsigned long long>(totals.in),
              static_cast<unsigned long long>(totals.out));
  return 0;
}
