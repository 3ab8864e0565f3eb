// fuzz_name_list.cc: the name-file loader and the lookup.
//
// Input: the bytes of a name file. The list is built three times, by Parse
// from memory on one thread and in parts on four, and by LoadNameList from
// a file that holds the input after a UTF-8 byte order mark, which the
// loader drops (the file itself must stay as it was), and each is compared
// with an independent reading: the same lines in order, each filed under
// the hash of its hashed text; every lookup, of the lines' hashes and of
// hashes that no line has, answers with the path name of the last line of
// that hash.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/console.h"
#include "extractor/name_list.h"
#include "tests/fuzz/reference.h"
#include "tests/fuzz/sandbox.h"

namespace packrift {

namespace {

std::string g_console;

void CheckAgainstReference(const TNameList& list, const std::vector<std::string>& lines,
                           const std::map<uint32_t, std::string>& map, const uint8_t* data,
                           size_t size) {
  FUZZ_CHECK(list.size() == lines.size(), std::to_string(list.size()) + " entries for " +
                                              std::to_string(lines.size()) + " lines");
  for (size_t i = 0; i < lines.size(); ++i) {
    const TNameList::Entry& entry = list.entries()[i];
    FUZZ_CHECK(list.PathName(entry) == lines[i], "line " + std::to_string(i) + " differs");
    FUZZ_CHECK(entry.hash == reference::Hash(reference::HashedText(lines[i])),
               "line " + std::to_string(i) + " is filed under the wrong hash");
  }
  for (const auto& [hash, path] : map) {
    FUZZ_CHECK(list.Lookup(hash) == path, "lookup of " + reference::HexKey(hash));
    FUZZ_CHECK(LookupName(&list, hash) == path, "LookupName of " + reference::HexKey(hash));
  }
  // Hashes read from the input itself: mostly absent, now and then present.
  for (size_t i = 0; i + 4 <= size && i < 256; i += 4) {
    uint32_t hash = reference::LoadU32(data + i);
    auto it = map.find(hash);
    std::string expected = it != map.end() ? it->second : std::string();
    FUZZ_CHECK(list.Lookup(hash) == expected, "lookup of " + reference::HexKey(hash));
  }
  FUZZ_CHECK(LookupName(nullptr, 0).empty(), "a lookup without a list found a name");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Sandbox::Get();
  SetConsoleSink(&g_console);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = reference::NameFileLines(text);
  std::map<uint32_t, std::string> map = reference::NameMap(lines);

  TNameList parsed;
  parsed.Parse(text);
  CheckAgainstReference(parsed, lines, map, data, size);
  // Cut into parts of a few bytes, one thread each, the text gives the same.
  TNameList threaded;
  threaded.SetThreads(4, size / 4 + 1);
  threaded.Parse(text);
  CheckAgainstReference(threaded, lines, map, data, size);

  fuzz::Sandbox& sandbox = fuzz::Sandbox::Get();
  std::string path = sandbox.WriteInput("names.txt", "\xEF\xBB\xBF" + text);
  g_console.clear();
  {
    fuzz::Watch watch;
    std::unique_ptr<TNameList> loaded;
    FUZZ_CHECK(LoadNameList({path}, &loaded), "the name file was not read");
    FUZZ_CHECK(loaded != nullptr, "no list");
    CheckAgainstReference(*loaded, lines, map, data, size);
    // The file is read through a view: what the loader changes in place
    // (lone CRs dropped) stays in the view.
    std::string on_disk;
    FUZZ_CHECK(fuzz::ReadWholeFile(path, &on_disk) && on_disk == "\xEF\xBB\xBF" + text,
               "loading changed the name file");
    loaded.reset();
    FlushConsole();
    FUZZ_CHECK(g_console.empty(), "the loader printed \"" + g_console + "\"");
    watch.Check();
  }
  sandbox.RemoveFiles();
  return 0;
}

}  // namespace packrift
