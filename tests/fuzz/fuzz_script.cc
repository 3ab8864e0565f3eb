// fuzz_script.cc: the script scanner and the whole script harvest.
//
// Input: one byte that picks the script's directory, then the script. The
// scanner's strings must be exactly those that trying every offset by the
// record rules finds (the scanner skips work on long runs of characters, so
// it is compared with the plain way), and the harvest must return exactly
// the sorted, duplicate-free list that the candidate table gives for those
// strings, in a directory with or without a graphics location and a globals
// name. It opens nothing for writing and leaves nothing open.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "extractor/candidate_list.h"
#include "extractor/script_harvest.h"
#include "extractor/script_scan.h"
#include "tests/fuzz/reference.h"
#include "tests/fuzz/sandbox.h"

namespace packrift {

namespace {

std::string g_console;

struct Placement {
  const char* path;
  const char* prefix;
  const char* location;  // The graphics location its location file gives.
};

const Placement kPlacements[] = {
    {"s.joey", "", ""},
    {"loc/room/s.joey", "loc/room/", "room_gl"},
    {"x/globals/s.joey", "x/globals/", ""},
    {"loc/room/myglobals/s.joey", "loc/room/myglobals/", "room_gl"},
};

// A globals directory multiplies every string by 210 candidates, and under
// coverage instrumentation sorting them would take most of the time; past
// this many strings a script is harvested outside one instead.
constexpr size_t kMostStringsInGlobals = 16;

const char kLocationFile[] = "loc/room/room.xml";
const char kLocationDocument[] =
    "<location><graphics-location>room_gl</graphics-location></location>";

struct FoldedLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return reference::CompareFolded(a, b) < 0;
  }
};
using ReferenceSet = std::set<std::string, FoldedLess>;

bool Begins(const std::string& s, std::string_view m) { return s.compare(0, m.size(), m) == 0; }
bool Ends(const std::string& s, std::string_view m) {
  return s.size() >= m.size() && s.compare(s.size() - m.size(), m.size(), m) == 0;
}

// The candidate table, row by row, for one harvested string |s|.
void AddCandidates(const std::string& s, const std::string& p, const std::string& g,
                   ReferenceSet* set) {
  set->insert("audio/speech/" + s + ".ogg");
  set->insert("audio/sfx/" + s + ".ogg");
  set->insert("audio/music/" + s + ".ogg");
  set->insert("graphics/1280x720/icons/" + s + ".tex");
  set->insert("graphics/1280x720/icons/" + s + ".xml");
  set->insert("graphics/1280x720/mega/george_" + s + ".mega");
  set->insert("graphics/1280x720/mega/nico_" + s + ".mega");
  for (std::string_view word : {"look", "interact", "logic"}) {
    for (char joint : {'-', '_'}) {
      std::string start = std::string(word) + joint;
      std::string end = std::string(1, joint) + std::string(word);
      if (Begins(s, start)) set->insert(p + s.substr(start.size()) + ".xml");
      if (Ends(s, end)) set->insert(p + s.substr(0, s.size() - end.size()) + ".xml");
    }
  }
  auto animations = [&](const std::string& location) {
    for (const char* extension : {".stream", ".tex", ".xml"}) {
      set->insert("graphics/1280x720/location/" + location + "/animation/" + s + extension);
    }
  };
  if (!g.empty()) animations(g);
  if (Ends(p, "globals/")) {
    for (const char* location : kLocationTable) animations(location);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Sandbox::Get();
  SetConsoleSink(&g_console);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* script = data + 1;
  size_t script_size = size - 1;
  std::vector<std::string> strings = reference::ScriptStrings(script, script_size);
  size_t choice = data[0] & 3;
  if (strings.size() > kMostStringsInGlobals) choice &= 1;
  const Placement& placement = kPlacements[choice];

  std::vector<std::string> scanned;
  script_scan::ScanScriptStrings(script, script_size,
                                 [&](std::string_view s) { scanned.emplace_back(s); });
  FUZZ_CHECK(scanned == strings, std::to_string(scanned.size()) + " strings scanned, " +
                                     std::to_string(strings.size()) + " expected");
  for (size_t c = 0; c < 256; ++c) {
    FUZZ_CHECK(script_scan::IsNameCharacter(static_cast<uint8_t>(c)) ==
                   reference::IsNameCharacter(static_cast<uint8_t>(c)),
               "the name character set differs at " + std::to_string(c));
  }

  ReferenceSet expected_set;
  for (const std::string& s : strings) {
    AddCandidates(s, placement.prefix, placement.location, &expected_set);
  }
  std::vector<std::string> expected(expected_set.begin(), expected_set.end());

  fuzz::Sandbox& sandbox = fuzz::Sandbox::Get();
  sandbox.WriteWorkFile(kLocationFile, kLocationDocument);
  sandbox.WriteWorkFile(placement.path,
                        std::string_view(reinterpret_cast<const char*>(script), script_size));
  g_console.clear();
  {
    fuzz::Watch watch;
    CandidateList candidates = HarvestScriptNames(placement.path);
    const std::vector<std::string>& got = candidates.Entries();
    for (size_t i = 1; i < got.size(); ++i) {
      FUZZ_CHECK(reference::CompareFolded(got[i - 1], got[i]) < 0,
                 "not sorted or not free of duplicates at " + std::to_string(i));
    }
    // Both sides keep the first of two texts that differ only in case, so
    // every entry must match to the byte.
    FUZZ_CHECK(
        got.size() == expected.size(),
        std::to_string(got.size()) + " candidates, expected " + std::to_string(expected.size()));
    for (size_t i = 0; i < got.size(); ++i) {
      FUZZ_CHECK(got[i] == expected[i], "candidate " + std::to_string(i) + " is \"" + got[i] +
                                            "\", expected \"" + expected[i] + "\"");
    }
    FlushConsole();
    FUZZ_CHECK(g_console.empty(), "the harvest printed \"" + g_console + "\"");
    watch.Check();
  }
  sandbox.RemoveFiles();
  return 0;
}

}  // namespace packrift
