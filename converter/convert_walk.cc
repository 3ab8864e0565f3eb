// convert_walk.cc: ConvertPattern on the ordered walk of common/.
#include "converter/convert_walk.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "common/pattern_walk.h"
#include "common/platform.h"
#include "common/text.h"

namespace glazemill {

namespace {

// What the load stage hands to the use stage of one file.
struct TLoadedTEX {
  TTEXHeader header{};
  TTEXData data;
};

std::string LooseName(const std::string& name) {
  std::string loose = AsciiLower(name);
  for (char& c : loose) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '\x80';
  }
  return loose;
}

}  // namespace

std::vector<bool> ReadInTurn(const std::vector<std::string>& names) {
  std::vector<bool> in_turn(names.size());
  std::unordered_set<std::string> outputs;
  for (size_t i = 0; i < names.size(); ++i) {
    in_turn[i] = outputs.count(LooseName(names[i])) != 0;
    outputs.insert(LooseName(names[i] + ".tga"));
  }
  return in_turn;
}

void ConvertPattern(const std::string& pattern, const TConversionRun& run, unsigned workers) {
  TWalkStages<TLoadedTEX> stages;
  stages.load = [&run](platform::File* file, TLoadedTEX* loaded) {
    if (!ReadTEXHeader(file, &loaded->header)) return false;
    LoadTEXData(file, loaded->header, run.WholeDataLimit, &loaded->data);
    return true;
  };
  stages.use = [&run](platform::File* file, const std::string& name, TLoadedTEX* loaded) {
    SaveTEX(file, name, loaded->header, &loaded->data, run);
    return true;
  };
  stages.in_turn = ReadInTurn;
  WalkPatternInOrder(pattern, kNotValidTEXLine, workers, stages);
}

}  // namespace glazemill
