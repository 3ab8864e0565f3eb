// script_harvest.cc: candidate path names from the string records of a
// script file.
#include "extractor/script_harvest.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/buffer.h"
#include "common/console.h"
#include "common/files.h"
#include "common/path_text.h"
#include "common/platform.h"
#include "common/text.h"
#include "extractor/script_scan.h"
#include "extractor/xml_harvest.h"

namespace packrift {

const char* const kLocationTable[kLocationTableSize] = {
    "bijou_apt",
    "bijou_apt_dresser_closeup",
    "bijou_exterior1",
    "gallery",
    "gallery_alarm_closeup",
    "gallery_exterior",
    "gallery_exterior_cafe_closeup",
    "gallery_henri_closeup",
    "gallery_laine_closeup",
    "gallery_machine_closeup_scene_17",
    "gallery_office",
    "gallery_office_cctv_closeup",
    "gallery_office_drawer_closeup",
    "gallery_office_safe",
    "gallery_office_sofa_closeup",
    "gallery_pizza_closeup",
    "gallery_simeon_scene_17",
    "hobbs_corpse_closeup",
    "hobbs_portfolio_closeup",
    "hobbs_stereo_closeup",
    "hobbs_studio",
    "hobbs_studio_night",
    "hobbs_upstairs",
    "hobbs_upstairs_pinboard",
    "hobbs_yard",
    "hobbs_yard_escape",
    "hobbs_yard_establishing",
    "hobbs_yard_intro_scene_23",
    "hobbs_yard_night",
    "hobbs_yard_night_van_cab_closeup",
    "hobbs_yard_van_cab_closeup",
    "hobbs_yard_van_engine_closeup",
    "map_paris_closeup",
    "nico_apt",
    "nico_apt_cdplayer_closeup",
    "nico_apt_exterior",
    "nico_apt_fleur_shop_exterior",
    "nico_apt_fleur_shop_interior",
    "nico_apt_hallway",
    "nico_apt_neighbour",
    "nico_apt_photos_closeup",
    "object_hobbs_sketch",
    "object_la_malediccio",
    "object_marques_family_photo",
    "object_marques_notes",
    "object_simeons_notes",
    "russian_house_cabinet_closeup",
    "russian_house_cigarette_box_closeup",
    "russian_house_establishing",
    "russian_house_exterior",
    "russian_house_front_door_closeup",
    "russian_house_library",
    "russian_house_study",
    "russian_house_study_desk_closeup",
    "russian_house_typewriter_closeup",
    "tutorial_touch_1",
    "tutorial_touch_2",
    "tutorial_touch_3",
    "vera_ashtray_closeup",
    "vera_cockroach_closeup",
    "vera_security_alley",
    "vera_security_alley_night",
    "vera_security_inner_office",
    "vera_security_inner_office_hand_closeup",
    "vera_security_neonsign_scene_5",
    "vera_security_outer_office",
    "vera_security_outer_office_night",
    "vera_security_shredder_puzzle",
    "vera_shredder_closeup",
    "vera_shutter_closeup",
};

namespace {

// A string that begins or ends with one of these names an XML file beside
// the script: the string without the marker. Matched with regard to case,
// each independently of the others, in this order.
struct Marker {
  std::string_view text;
  bool at_start;
};

constexpr Marker kMarkers[] = {
    {"look-", true},     {"-look", false},     {"look_", true},     {"_look", false},
    {"interact-", true}, {"-interact", false}, {"interact_", true}, {"_interact", false},
    {"logic-", true},    {"-logic", false},    {"logic_", true},    {"_logic", false},
};

const char kLocationHead[] = "graphics/1280x720/location/";

// The rows of one harvest's candidate table, registered once per list: what
// every string gives, what a marker's rest gives, and the animation rows of
// the script's own location and, in a globals directory, of every location
// of the table. The location heads are built here and live as long as this.
class ScriptRows {
 public:
  ScriptRows(std::string_view prefix, std::string_view location, CandidateList* list)
      : list_(list) {
    fixed_ = list->AddRowSet({{"audio/speech/", ".ogg"},
                              {"audio/sfx/", ".ogg"},
                              {"audio/music/", ".ogg"},
                              {"graphics/1280x720/icons/", ".tex"},
                              {"graphics/1280x720/icons/", ".xml"},
                              {"graphics/1280x720/mega/george_", ".mega"},
                              {"graphics/1280x720/mega/nico_", ".mega"}});
    marker_ = list->AddRowSet({{prefix, ".xml"}});
    if (!location.empty()) AddAnimationHead(location);
    // Scripts in any directory whose name ends in "globals" serve every
    // location, so their strings may name an animation of any of them.
    if (EndsWith(prefix, "globals/")) {
      for (const char* table_location : kLocationTable) AddAnimationHead(table_location);
    }
    std::vector<CandidateList::Row> animation;
    for (const std::string& head : animation_heads_) {
      for (std::string_view extension : {".stream", ".tex", ".xml"}) {
        animation.push_back({head, extension});
      }
    }
    animation_ = list->AddRowSet(animation);
  }

  // Adds the candidates of one harvested string, in the order of the table.
  void Add(std::string_view text) {
    size_t offset = list_->StorePiece(text);
    list_->AddRun(offset, text.size(), fixed_);
    for (const Marker& marker : kMarkers) {
      if (marker.at_start) {
        if (StartsWith(text, marker.text)) {
          list_->AddRun(offset + marker.text.size(), text.size() - marker.text.size(), marker_);
        }
      } else if (EndsWith(text, marker.text)) {
        list_->AddRun(offset, text.size() - marker.text.size(), marker_);
      }
    }
    if (!animation_heads_.empty()) list_->AddRun(offset, text.size(), animation_);
  }

 private:
  void AddAnimationHead(std::string_view location) {
    animation_heads_.push_back(kLocationHead + std::string(location) + "/animation/");
  }

  CandidateList* list_;
  std::vector<std::string> animation_heads_;
  size_t fixed_ = 0;
  size_t marker_ = 0;
  size_t animation_ = 0;
};

}  // namespace

void AddScriptCandidates(std::string_view text, std::string_view prefix, std::string_view location,
                         CandidateList* list) {
  ScriptRows(prefix, location, list).Add(text);
}

namespace {

void Warn(std::string line, std::string* warning) {
  if (warning != nullptr) {
    *warning = std::move(line);
  } else {
    WriteWarningLine(line);
  }
}

}  // namespace

namespace {

// The candidates of the script of |size| bytes at |data|, whose directory
// prefix is |prefix| and graphics location |location|.
CandidateList ScriptCandidates(const uint8_t* data, size_t size, const std::string& prefix,
                               const std::string& location) {
  CandidateList list;
  // A string met again would add only candidates that the list holds
  // already and drops when it settles; skipping it keeps the list as small
  // as the script's distinct strings.
  std::unordered_set<std::string_view> seen;
  ScriptRows rows(prefix, location, &list);
  script_scan::ScanScriptStrings(data, size, [&](std::string_view text) {
    if (seen.insert(text).second) rows.Add(text);
  });
  return list;
}

}  // namespace

CandidateList HarvestScriptNames(const std::string& name, const std::string& root,
                                 GraphicsLocations* locations, std::string* warning) {
  std::string path = JoinPath(root, name);
  std::string prefix = GetDirectoryPrefix(path, root);
  // Looked up before the script is opened: the location file is read even
  // when the script itself cannot be.
  std::string location = GraphicsLocationOf(name, root, locations);
  platform::File file;
  if (!OpenForReading(&file, path)) {
    Warn("    warning: cannot open " + ConsoleName(path) + " to generate names", warning);
    return CandidateList();
  }
  TBuffer bytes;
  if (!ReadWholeFile(&file, &bytes)) {
    Warn("    warning: could not read from " + ConsoleName(path) + " to generate names", warning);
    file.Close();
    return CandidateList();
  }
  file.Close();
  return ScriptCandidates(bytes.data(), bytes.size(), prefix, location);
}

CandidateList HarvestScriptBytes(const std::string& name, const uint8_t* data, size_t size,
                                 const std::string& root, GraphicsLocations* locations) {
  std::string prefix = GetDirectoryPrefix(JoinPath(root, name), root);
  return ScriptCandidates(data, size, prefix, GraphicsLocationOf(name, root, locations));
}

}  // namespace packrift
