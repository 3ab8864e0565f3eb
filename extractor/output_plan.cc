// output_plan.cc: the output keys of a run's entries, and which of them
// meet.
#include "extractor/output_plan.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_set>
#include <utility>

#include "common/path_text.h"
#include "common/text.h"
#include "extractor/graphics_locations.h"

namespace packrift {

namespace {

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

// Names longer than this, or of more segments, are left to the order: the
// plan's work on a name grows with its length times its depth.
constexpr size_t kMaxPlannedLength = 1024;
constexpr int kMaxPlannedSegments = 64;

// |name| as a path of "/"-separated segments, the NUL and "." rules
// applied; false when it must be taken to meet any other name.
bool NormalPath(std::string_view name, bool ignore_case, std::string* path) {
  name = name.substr(0, name.find('\0'));
  path->clear();
  if (name.size() > kMaxPlannedLength) return false;
  size_t start = 0;
  int segments = 0;
  bool last_was_dot = false;
  while (start < name.size()) {
    if (++segments > kMaxPlannedSegments) return false;
    size_t end = start;
    while (end < name.size() && !IsPathSeparator(name[end])) ++end;
    std::string_view segment = name.substr(start, end - start);
    last_was_dot = segment == ".";
    if (segment == "..") return false;
    if (!segment.empty() && !last_was_dot) {
      if (ignore_case && MayReadAsAnother(segment)) return false;
      if (!path->empty()) path->push_back('/');
      path->append(segment);
    }
    start = end + 1;
  }
  // A name that ends in a separator names a directory, not a file.
  if (!name.empty() && IsPathSeparator(name.back()) && !last_was_dot) return false;
  return !path->empty();
}

// FNV-1a, 64 bits in every build: two keys that share a hash are taken to
// meet, so a collision costs only order, never a file.
uint64_t KeyHash(std::string_view key) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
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

// Calls |each|(prefix) for every directory that |key| lies in.
template <typename Each>
void ForEachDirectory(std::string_view key, const Each& each) {
  for (size_t slash = key.find('/'); slash != std::string_view::npos;
       slash = key.find('/', slash + 1)) {
    each(key.substr(0, slash));
  }
}

}  // namespace

std::string OutputKey(std::string_view name, bool ignore_case) {
  std::string path;
  if (!NormalPath(name, ignore_case, &path)) return std::string();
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
  std::vector<uint64_t> all, twice, locations;
  // The files of a run lie in a few directories each: they are gathered
  // without their repeats.
  std::unordered_set<uint64_t> distinct_directories;
  std::string key;
  for (std::string_view name : names) {
    key = OutputKey(name, ignore_case);
    if (key.empty()) continue;
    all.push_back(KeyHash(key));
    ForEachDirectory(key, [&](std::string_view d) { distinct_directories.insert(KeyHash(d)); });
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

  TOutputPlan plan;
  plan.lone.assign(count, false);
  plan.lone_harvest.assign(count, false);
  std::set<std::pair<size_t, std::string>> folders;  // By depth, then path.
  std::string path;
  for (size_t i = 0; i < count; ++i) {
    key = OutputKey(names[i], ignore_case);
    if (key.empty()) continue;
    uint64_t hash = KeyHash(key);
    if (Holds(twice, hash) || Holds(directories, hash) || Holds(locations, hash)) continue;
    bool under_a_file = false;
    ForEachDirectory(
        key, [&](std::string_view d) { under_a_file = under_a_file || Holds(all, KeyHash(d)); });
    if (under_a_file) continue;
    plan.lone[i] = true;
    if (harvest && IsHarvestedName(names[i])) {
      uint64_t location = location_of(names[i]);
      plan.lone_harvest[i] = location == 0 || (location != 1 && !Holds(all, location) &&
                                               !rereads(std::string(names[i])));
    }
    NormalPath(names[i], ignore_case, &path);
    size_t depth = 0;
    ForEachDirectory(path, [&](std::string_view d) { folders.emplace(++depth, std::string(d)); });
  }
  for (const auto& folder : folders) plan.directories.push_back(folder.second);
  return plan;
}

}  // namespace packrift
