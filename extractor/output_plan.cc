// output_plan.cc: the output keys of a run's entries, and which of them
// meet.
#include "extractor/output_plan.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_set>
#include <utility>

#include "common/path_text.h"
#include "common/platform.h"
#include "common/safe_name.h"
#include "common/text.h"
#include "extractor/graphics_locations.h"

namespace packrift {

namespace {

// Names of more segments than this make the whole run go in order: the
// directories along every name are looked at for links, each once.
constexpr size_t kMaxPlannedSegments = 64;

// Whether the system may read |segment| as another name, where names ignore
// letter case.
bool MayReadAsAnother(std::string_view segment) {
  for (char c : segment) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '~' || c == ':') return true;
  }
  if (segment.back() == '.' || segment.back() == ' ') return true;
  std::string stem = AsciiLower(segment.substr(0, segment.find('.')));
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (const char* device : kDevices) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
         stem[3] >= '0' && stem[3] <= '9';
}

enum class Shape {
  kPath,      // A file's path, in |path|.
  kNoFile,    // Names no file: nothing is made for it.
  kMeetsAny,  // Must be taken to meet any other name.
};

// |name| as a path of "/"-separated segments, the NUL and "." rules
// applied, and how many segments it has.
Shape NormalPath(std::string_view name, bool ignore_case, std::string* path, size_t* segments) {
  name = name.substr(0, name.find('\0'));
  path->clear();
  *segments = 0;
  size_t start = 0;
  bool last_was_dot = false;
  while (start < name.size()) {
    size_t end = start;
    while (end < name.size() && !IsPathSeparator(name[end])) ++end;
    std::string_view segment = name.substr(start, end - start);
    last_was_dot = segment == ".";
    if (segment == "..") return Shape::kMeetsAny;
    if (!segment.empty() && !last_was_dot) {
      if (ignore_case && MayReadAsAnother(segment)) return Shape::kMeetsAny;
      if (!path->empty()) path->push_back('/');
      path->append(segment);
      ++*segments;
    }
    start = end + 1;
  }
  if (path->empty()) return Shape::kNoFile;
  // A name that ends in a separator names a directory, which its creation
  // may make.
  if (IsPathSeparator(name.back()) && !last_was_dot) return Shape::kMeetsAny;
  return Shape::kPath;
}

// FNV-1a, 64 bits in every build: two keys that share a hash are taken to
// meet, so a collision costs only order, never a file. The hash of a
// prefix is the state after its last byte, so every directory of a key is
// hashed in one pass.
constexpr uint64_t kHashStart = 14695981039346656037ull;

uint64_t HashStep(uint64_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
}

uint64_t KeyHash(std::string_view key) {
  uint64_t hash = kHashStart;
  for (char c : key) hash = HashStep(hash, c);
  return hash;
}

// Calls |each|(hash of prefix) for every directory that |key| lies in, and
// returns the hash of the whole key.
template <typename Each>
uint64_t HashWithDirectories(std::string_view key, const Each& each) {
  uint64_t hash = kHashStart;
  for (char c : key) {
    if (c == '/') each(hash);
    hash = HashStep(hash, c);
  }
  return hash;
}

bool Holds(const std::vector<uint64_t>& sorted, uint64_t hash) {
  return std::binary_search(sorted.begin(), sorted.end(), hash);
}

void SortUnique(std::vector<uint64_t>* hashes) {
  std::sort(hashes->begin(), hashes->end());
  hashes->erase(std::unique(hashes->begin(), hashes->end()), hashes->end());
}

// Whether |name| is written at all: an unsafe name or one longer than any
// path is refused before anything is made.
bool Written(std::string_view name) {
  return name.size() <= platform::kMaxPathLength && IsSafeOutputName(name);
}

}  // namespace

std::string OutputKey(std::string_view name, bool ignore_case) {
  std::string path;
  size_t segments = 0;
  if (NormalPath(name, ignore_case, &path, &segments) != Shape::kPath) return std::string();
  return ignore_case ? AsciiLower(path) : path;
}

bool IsHarvestedName(std::string_view name) {
  return EndsWith(name, ".xml") || EndsWith(name, ".joey");
}

TOutputPlan PlanOutputs(const std::vector<std::string_view>& names, bool harvest,
                        const std::function<bool(const std::string&)>& rereads, bool ignore_case) {
  // Only hashes are kept of the keys, a few words per entry: a run may have
  // hundreds of thousands. Each key is made again where it is needed.
  size_t count = names.size();
  TOutputPlan plan;
  plan.lone.assign(count, false);
  plan.lone_harvest.assign(count, false);
  std::vector<uint64_t> all, twice, locations;
  // The files of a run lie in a few directories each: they are gathered
  // without their repeats, by hash and, for the look for links, by path.
  std::unordered_set<uint64_t> distinct_directories;
  std::set<std::pair<size_t, std::string>> folders;  // By depth, then path.
  std::string path;
  for (std::string_view name : names) {
    if (!Written(name)) continue;
    size_t segments = 0;
    Shape shape = NormalPath(name, ignore_case, &path, &segments);
    if (shape == Shape::kNoFile) continue;
    // One name that may meet any other, or that lies too deep to look at
    // every directory along it, leaves the whole run in order.
    if (shape == Shape::kMeetsAny || segments > kMaxPlannedSegments) return plan;
    size_t depth = 0;
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      folders.emplace(++depth, path.substr(0, slash));
    }
    std::string key = ignore_case ? AsciiLower(path) : path;
    all.push_back(HashWithDirectories(key, [&](uint64_t d) { distinct_directories.insert(d); }));
  }
  std::vector<uint64_t> directories(distinct_directories.begin(), distinct_directories.end());
  distinct_directories = {};
  std::sort(all.begin(), all.end());
  for (size_t i = 1; i < all.size(); ++i) {
    if (all[i] == all[i - 1]) twice.push_back(all[i]);
  }
  SortUnique(&all);
  SortUnique(&twice);
  SortUnique(&directories);
  // The location file of a harvested name: a file the harvests read. Zero
  // when there is none; 1 when it has no clear name and may be any file.
  auto location_of = [&](std::string_view name) -> uint64_t {
    if (!harvest || !IsHarvestedName(name)) return 0;
    std::string file = LocationFilePath(std::string(name));
    if (file.empty()) return 0;
    std::string location_key = OutputKey(file, ignore_case);
    return location_key.empty() ? 1 : KeyHash(location_key);
  };
  for (std::string_view name : names) {
    if (uint64_t location = location_of(name)) locations.push_back(location);
  }
  SortUnique(&locations);

  for (size_t i = 0; i < count; ++i) {
    if (!Written(names[i])) continue;
    std::string key = OutputKey(names[i], ignore_case);
    if (key.empty()) continue;
    bool under_a_file = false;
    uint64_t hash =
        HashWithDirectories(key, [&](uint64_t d) { under_a_file = under_a_file || Holds(all, d); });
    if (under_a_file || Holds(twice, hash) || Holds(directories, hash) || Holds(locations, hash)) {
      continue;
    }
    plan.lone[i] = true;
    if (harvest && IsHarvestedName(names[i])) {
      uint64_t location = location_of(names[i]);
      plan.lone_harvest[i] = location == 0 || (location != 1 && !Holds(all, location) &&
                                               !rereads(std::string(names[i])));
    }
  }
  for (const auto& folder : folders) plan.directories.push_back(folder.second);
  return plan;
}

}  // namespace packrift
