// script_scan_bench.cc: measurements of the script harvest; not a test.
//
// 1. Scan speed of ScanScriptStrings in MB/s on generated script bytes, next
//    to a plain scan that tests every record's characters afresh.
// 2. Cost of the globals rule: AddScriptCandidates for n distinct strings in
//    a globals directory, then settling the candidate list, for growing n;
//    and the whole HarvestScriptNames on a globals script of n records of
//    which fewer differ.
//
// Built with the project; run it from a Release tree:
//   ninja -C build/native script_scan_bench && build/native/script_scan_bench
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "extractor/candidate_list.h"
#include "extractor/script_harvest.h"
#include "extractor/script_scan.h"

namespace packrift {

namespace {

uint32_t g_state = 2463534242u;

uint32_t Next() {
  g_state ^= g_state << 13;
  g_state ^= g_state >> 17;
  g_state ^= g_state << 5;
  return g_state;
}

char NameCharacter() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz_-0123456789";
  return kChars[Next() % (sizeof(kChars) - 1)];
}

void AppendRecord(std::string* bytes, const std::string& text) {
  size_t length = text.size() + 3;
  *bytes += static_cast<char>(length & 0xFF);
  *bytes += static_cast<char>(length >> 8);
  *bytes += text;
  *bytes += '\0';
}

// Bytecode-like bytes: opcodes and operands of any value, string records of
// identifiers, and now and then a long record of dialogue-like text.
std::string MixedScript(size_t size) {
  std::string bytes;
  bytes.reserve(size + 1024);
  while (bytes.size() < size) {
    for (uint32_t n = 4 + Next() % 24; n > 0; --n) bytes += static_cast<char>(Next());
    std::string text;
    size_t text_length = Next() % 16 == 0 ? 40 + Next() % 200 : 3 + Next() % 28;
    for (size_t i = 0; i < text_length; ++i) text += Next() % 7 == 0 ? ' ' : NameCharacter();
    AppendRecord(&bytes, text);
  }
  return bytes;
}

// Lines of name characters ended by CR LF: nearly every position reads as a
// length that fits, and its characters run on to the line end, which makes
// the worst case for a scan that re-tests each record from its start.
std::string TextLines(size_t size) {
  std::string bytes;
  bytes.reserve(size + 256);
  while (bytes.size() < size) {
    for (uint32_t n = 20 + Next() % 100; n > 0; --n)
      bytes += Next() % 9 == 0 ? ' ' : NameCharacter();
    bytes += "\r\n";
  }
  return bytes;
}

size_t PlainScan(const uint8_t* data, size_t size) {
  size_t found = 0;
  size_t pos = 0;
  while (size - pos >= 2) {
    size_t length = data[pos] | (static_cast<size_t>(data[pos + 1]) << 8);
    bool ok = length >= 4 && length <= size - pos;
    for (size_t i = pos + 2; ok && i < pos + length - 1; ++i) {
      ok = script_scan::IsNameCharacter(data[i]);
    }
    uint8_t last = ok ? data[pos + length - 1] : 1;
    if (!ok || (last != 0 && !script_scan::IsNameCharacter(last))) {
      ++pos;
      continue;
    }
    ++found;
    pos += length;
  }
  return found;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void MeasureScan(const char* what, const std::string& bytes) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  double megabytes = bytes.size() / 1e6;
  for (int round = 0; round < 3; ++round) {
    size_t found = 0;
    size_t characters = 0;
    auto start = std::chrono::steady_clock::now();
    script_scan::ScanScriptStrings(data, bytes.size(), [&](std::string_view s) {
      ++found;
      characters += s.size();
    });
    double scan = Seconds(start);
    start = std::chrono::steady_clock::now();
    size_t plain_found = PlainScan(data, bytes.size());
    double plain = Seconds(start);
    std::printf(
        "%-10s %6.1f MB: scan %8.1f MB/s (%zu strings, %zu chars)   plain %8.1f MB/s (%zu)\n", what,
        megabytes, megabytes / scan, found, characters, megabytes / plain, plain_found);
  }
}

// |strings| harvested strings of which |distinct| differ.
void MeasureGlobals(size_t strings, size_t distinct) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < strings; ++i) {
    std::string text = "string_";
    for (int k = 0; k < 8; ++k) text += NameCharacter();
    texts.push_back(i < distinct ? text + std::to_string(i) : texts[Next() % distinct]);
  }
  auto start = std::chrono::steady_clock::now();
  CandidateList list;
  for (const std::string& text : texts) AddScriptCandidates(text, "scripts/globals/", "", &list);
  double add = Seconds(start);
  start = std::chrono::steady_clock::now();
  size_t entries = list.Entries().size();
  double settle = Seconds(start);
  std::printf(
      "globals %6zu strings, %6zu distinct: %8zu candidates, add %7.1f ms, settle %7.1f ms, "
      "%6.2f us per string\n",
      strings, distinct, entries, add * 1e3, settle * 1e3, (add + settle) * 1e6 / strings);
}

// HarvestScriptNames on a script of |strings| records, |distinct| of them
// different, written to a globals directory below the temporary directory.
void MeasureHarvest(size_t strings, size_t distinct) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < distinct; ++i) texts.push_back("string_" + std::to_string(i));
  std::string bytes;
  for (size_t i = 0; i < strings; ++i) {
    bytes += "\x01\x80";
    AppendRecord(&bytes, texts[i < distinct ? i : Next() % distinct]);
  }
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "script_bench" / "globals";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "g.joey").string();
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  auto start = std::chrono::steady_clock::now();
  CandidateList list = HarvestScriptNames(path);
  size_t entries = list.Entries().size();
  double total = Seconds(start);
  std::printf("harvest %6zu records, %6zu distinct: %8zu names, %7.1f ms\n", strings, distinct,
              entries, total * 1e3);
  std::filesystem::remove_all(dir.parent_path());
}

}  // namespace

}  // namespace packrift

int main() {
  packrift::MeasureScan("mixed", packrift::MixedScript(64u << 20));
  packrift::MeasureScan("text lines", packrift::TextLines(16u << 20));
  for (size_t n : {1000u, 2000u, 4000u, 8000u, 16000u}) packrift::MeasureGlobals(n, n);
  for (size_t n : {4000u, 16000u}) packrift::MeasureGlobals(n, 500);
  for (size_t n : {4000u, 16000u}) packrift::MeasureHarvest(n, 500);
  packrift::MeasureHarvest(4000, 4000);
  return 0;
}
