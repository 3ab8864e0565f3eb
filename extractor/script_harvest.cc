// script_harvest.cc: candidate path names from the string records of a
// script file.
#include "extractor/script_harvest.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "common/buffer.h"
#include "common/console.h"
#include "common/files.h"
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

// Adds the concatenation of |parts| as one candidate, allocated once.
void AddJoined(CandidateList* list, std::initializer_list<std::string_view> parts) {
  size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  std::string text;
  text.reserve(length);
  for (std::string_view part : parts) text.append(part);
  list->Add(std::move(text));
}

void AddAnimationCandidates(std::string_view location, std::string_view text, CandidateList* list) {
  for (std::string_view extension : {".stream", ".tex", ".xml"}) {
    AddJoined(list, {"graphics/1280x720/location/", location, "/animation/", text, extension});
  }
}

void AddMarkerCandidates(std::string_view text, std::string_view prefix, CandidateList* list) {
  for (const Marker& marker : kMarkers) {
    std::string_view rest;
    if (marker.at_start) {
      if (!StartsWith(text, marker.text)) continue;
      rest = text.substr(marker.text.size());
    } else {
      if (!EndsWith(text, marker.text)) continue;
      rest = text.substr(0, text.size() - marker.text.size());
    }
    AddJoined(list, {prefix, rest, ".xml"});
  }
}

}  // namespace

void AddScriptCandidates(std::string_view text, std::string_view prefix, std::string_view location,
                         CandidateList* list) {
  AddJoined(list, {"audio/speech/", text, ".ogg"});
  AddJoined(list, {"audio/sfx/", text, ".ogg"});
  AddJoined(list, {"audio/music/", text, ".ogg"});
  AddJoined(list, {"graphics/1280x720/icons/", text, ".tex"});
  AddJoined(list, {"graphics/1280x720/icons/", text, ".xml"});
  AddJoined(list, {"graphics/1280x720/mega/george_", text, ".mega"});
  AddJoined(list, {"graphics/1280x720/mega/nico_", text, ".mega"});
  AddMarkerCandidates(text, prefix, list);
  if (!location.empty()) AddAnimationCandidates(location, text, list);
  // Scripts in any directory whose name ends in "globals" serve every
  // location, so their strings may name an animation of any of them.
  if (EndsWith(prefix, "globals/")) {
    for (const char* table_location : kLocationTable) {
      AddAnimationCandidates(table_location, text, list);
    }
  }
}

CandidateList HarvestScriptNames(const std::string& path) {
  CandidateList list;
  std::string prefix = GetDirectoryPrefix(path);
  // Looked up before the script is opened: the location file is read even
  // when the script itself cannot be.
  std::string location = FindGraphicsLocation(path);
  platform::File file;
  if (!OpenForReading(&file, path)) {
    WriteLine("    warning: cannot open " + path + " to generate names");
    return list;
  }
  TBuffer bytes;
  if (!ReadWholeFile(&file, &bytes)) {
    WriteLine("    warning: could not read from " + path + " to generate names");
    file.Close();
    return list;
  }
  // A string met again would add only candidates that the list holds
  // already and drops when it settles. Skipping it spares a globals script
  // that repeats its strings another 217 candidates per repeat until then.
  std::unordered_set<std::string_view> seen;
  script_scan::ScanScriptStrings(bytes.data(), bytes.size(), [&](std::string_view text) {
    if (seen.insert(text).second) AddScriptCandidates(text, prefix, location, &list);
  });
  file.Close();
  return list;
}

}  // namespace packrift
