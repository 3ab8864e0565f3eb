// fuzz_tex.cc: the TEX header reader, the conversion and the TGA writer,
// run as Glazemill's walk runs them, with worker threads: once with the
// pixel data held whole, once streamed through pieces, as data too large to
// hold are.
//
// Input: the TEX file, which the walk finds under two names, so that one
// copy is read on a worker while the other is written. Checked for every
// input, either run and each copy: the lines are exactly those
// the header predicts (invalid file, the two warnings, read error,
// decompression error, dump error), and the TGA file, when one is due, is
// exactly the 18-byte header, the pixel area (the data inflated by zlib
// itself, or the raw or packed bytes, with red and blue exchanged, cut or
// padded with zeros to Width x Height x 4) and the 26-byte footer. Nothing
// else is created, nothing outside the work directory, nothing left open.
//
// Headers whose pixel area would exceed kMaxArea are passed over: the
// writer pads a short buffer with zeros up to the full 65535 x 65535 x 4,
// which is correct but would fill the disk, not test anything new.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/inflate_stream.h"
#include "common/platform.h"
#include "converter/convert_walk.h"
#include "converter/tex_format.h"
#include "tests/fuzz/reference.h"
#include "tests/fuzz/sandbox.h"

namespace {

constexpr uint64_t kMaxArea = 16u << 20;
// The copies of the input, in the walk's order, and the pattern that finds
// them; more copies than workers, so that one waits for a free one.
const char* const kInputNames[] = {"in1.tex", "in2.tex", "in3.tex"};
const char kInputPattern[] = "in?.tex";
constexpr unsigned kWorkers = 2;

std::string g_console;

int32_t Field(const std::string& file, size_t offset) {
  return static_cast<int32_t>(
      reference::LoadU32(reinterpret_cast<const uint8_t*>(file.data()) + offset));
}

std::string U16(uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }

// The whole TGA file for |pixels| (already in TGA byte order).
std::string ExpectedTGA(int32_t width, int32_t height, const std::string& pixels) {
  std::string tga(18, '\0');
  tga[2] = 2;
  tga.replace(12, 2, U16(static_cast<uint32_t>(width)));
  tga.replace(14, 2, U16(static_cast<uint32_t>(height)));
  tga[16] = 32;
  tga[17] = 0x20;
  uint64_t area = uint64_t(uint32_t(width)) * uint32_t(height) * 4;
  std::string area_bytes = pixels.substr(0, area < pixels.size() ? area : pixels.size());
  area_bytes.resize(area, '\0');
  tga += area_bytes;
  tga += std::string(8, '\0') + "TRUEVISION-XFILE." + std::string(1, '\0');
  return tga;
}

// The lines and the TGA file (empty when none is due) that |file| must give.
void Predict(const std::string& file, std::vector<std::string>* lines, std::string* tga) {
  if (file.size() < 24 || file.compare(0, 4, "RTEX") != 0) {
    lines->push_back("  not a valid TEX file");
    return;
  }
  int32_t depth = Field(file, 4), width = Field(file, 8), height = Field(file, 12);
  int32_t data_size = Field(file, 16), packed_size = Field(file, 20);
  int32_t product = static_cast<int32_t>(uint32_t(width) * uint32_t(height) * uint32_t(depth));
  if (product != data_size) {
    lines->push_back(" warning: processing " + std::to_string(data_size) +
                     " bytes of image data, expected " + std::to_string(product));
  }
  if (depth != 4) lines->push_back("  warning: possibly unsupported color depth");
  uint64_t length = uint32_t(packed_size != 0 ? packed_size : data_size);
  if (length > file.size() - 24) {
    lines->push_back("  read error");
    return;
  }
  std::string pixels = file.substr(24, length);
  if (packed_size != 0) {
    std::string inflated;
    if (reference::Inflate(reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size(),
                           uint32_t(data_size), &inflated)) {
      pixels = inflated;
    } else {
      lines->push_back("  decompression error");
    }
  }
  for (size_t i = 0; i + 4 <= pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  if (width < 0 || width > 65535 || height < 0 || height > 65535) {
    lines->push_back("  error dumping TGA");
    return;
  }
  *tga = ExpectedTGA(width, height, pixels);
}

bool AreaTooLarge(const std::string& file) {
  if (file.size() < 24) return false;
  uint64_t area = uint64_t(uint32_t(Field(file, 8))) * uint32_t(Field(file, 12)) * 4;
  return area > kMaxArea;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Sandbox::Get();
  SetConsoleSink(&g_console);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  if (AreaTooLarge(file)) return 0;
  std::vector<std::string> lines;
  std::string tga;
  Predict(file, &lines, &tga);

  fuzz::Sandbox& sandbox = fuzz::Sandbox::Get();
  const std::string directory = sandbox.inputs() + "/";
  const std::string eol(platform::kLineEnd);
  std::string expected_console;
  std::vector<std::string> expected_files;
  for (const char* name : kInputNames) {
    expected_console += directory + name + eol;
    for (const std::string& line : lines) expected_console += line + eol;
    if (!tga.empty()) expected_files.push_back(std::string(name) + ".tga");
  }
  // Held whole as in most runs, then streamed (the limit 0).
  for (uint64_t whole_data_limit : {kWholeDataLimit, uint64_t{0}}) {
    for (const char* name : kInputNames) sandbox.WriteInput(name, file);
    glazemill::TConversionRun run;
    run.WholeDataLimit = whole_data_limit;
    g_console.clear();
    fuzz::Watch watch;
    glazemill::ConvertPattern(directory + kInputPattern, run, kWorkers);
    FlushConsole();
    watch.Check();
    FUZZ_CHECK(g_console == expected_console,
               "printed \"" + g_console + "\", expected \"" + expected_console + "\"");
    std::vector<std::string> files = fuzz::FilesBelow(".");
    std::sort(files.begin(), files.end());
    FUZZ_CHECK(files == expected_files, "not exactly the TGA files due");
    for (const std::string& name : expected_files) {
      std::string written;
      FUZZ_CHECK(fuzz::ReadWholeFile(name, &written), "unreadable TGA");
      FUZZ_CHECK(written == tga, "the TGA holds " + std::to_string(written.size()) +
                                     " bytes, not the " + std::to_string(tga.size()) + " expected");
    }
    sandbox.RemoveFiles();
  }
  return 0;
}
