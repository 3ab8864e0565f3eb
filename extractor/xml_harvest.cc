// xml_harvest.cc: the element rules that turn a location XML file into
// candidate path names, and the directory prefix that the script harvest
// shares.
#include "extractor/xml_harvest.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/path_text.h"
#include "common/platform.h"
#include "common/text.h"
#include "extractor/graphics_locations.h"
#include "xml/native_xml.h"

namespace packrift {

namespace {

const char kLocationGraphics[] = "graphics/1280x720/location/";

// ---- Directory prefix ------------------------------------------------------

// The directory names of |path| after its drive name, empty segments left
// out: runs of separators name no directory.
std::vector<std::string_view> DirectoryNames(std::string_view path) {
  std::vector<std::string_view> names;
  size_t pos = DriveName(path).size();
  while (pos < path.size()) {
    size_t end = pos;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    if (end > pos) names.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return names;
}

// Directory names compare as the file system compares them.
bool SameFileName(std::string_view a, std::string_view b) {
  return platform::kFileNamesIgnoreCase ? CompareIgnoringAsciiCase(a, b) == 0 : a == b;
}

std::string WithForwardSlashes(std::string text) {
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

// ---- The walk --------------------------------------------------------------

// What the rules of one harvest share.
struct Harvest {
  std::string prefix;       // The directory prefix of the harvested file.
  const std::string* name;  // The harvested file, as handed in, below root.
  const std::string* root;
  GraphicsLocations* locations;  // The run's, or null.
  CandidateList* candidates;
  // The graphics location of |name|, looked up the first time a rule needs
  // it: the location file gives the same answer throughout one harvest.
  std::optional<std::string> graphics_location;
};

// The concatenation of |parts|, allocated once.
std::string Joined(std::initializer_list<std::string_view> parts) {
  size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  std::string text;
  text.reserve(length);
  for (std::string_view part : parts) text.append(part);
  return text;
}

// The value of the element's first attribute named |name| in any letter
// case; empty text when it has none.
std::string_view AttributeValue(const TXmlNode& element, std::string_view name) {
  for (const TXmlNode* node : element.Nodes()) {
    if (node->Kind() == TXmlNodeKind::kAttribute && SameNameIgnoringCase(node->Name(), name)) {
      return node->Value();
    }
  }
  return std::string_view();
}

// The value of the first inner node of |node|; empty text when it has none.
std::string_view FirstInnerValue(const TXmlNode& node) {
  return node.Nodes().empty() ? std::string_view() : node.Nodes().front()->Value();
}

// The value of the only inner node, if there is exactly one.
std::optional<std::string_view> OnlyInnerValue(const TXmlNode& element) {
  if (element.Nodes().size() != 1) return std::nullopt;
  return element.Nodes().front()->Value();
}

std::string LocationFile(std::string_view location, std::string_view name,
                         std::string_view extension) {
  return Joined({kLocationGraphics, location, "/", name, extension});
}

// A "location" element names its backgrounds and foregrounds and its own
// graphics location, in any order; the names are formed after the pass.
void ApplyLocationRule(const TXmlNode& element, Harvest* harvest) {
  std::vector<std::string_view> layers;
  std::string_view location;
  for (const TXmlNode* node : element.Nodes()) {
    if (node->Name() == "background" || node->Name() == "foreground") {
      layers.push_back(FirstInnerValue(*node));
    } else if (node->Name() == "graphics-location") {
      location = FirstInnerValue(*node);
    }
  }
  if (location.empty()) return;
  for (std::string_view layer : layers) {
    harvest->candidates->Add(LocationFile(location, layer, ".xml"));
    harvest->candidates->Add(LocationFile(location, layer, ".tex"));
  }
  for (const char* name : {"lightmask.tex", "lightmask2.tex", "shadowmap.sdw", "shadowmap2.sdw"}) {
    harvest->candidates->Add(LocationFile(location, name, ""));
  }
}

void ApplyGraphicRule(const TXmlNode& element, Harvest* harvest) {
  if (!harvest->graphics_location) {
    harvest->graphics_location =
        GraphicsLocationOf(*harvest->name, *harvest->root, harvest->locations);
  }
  const std::string& location = *harvest->graphics_location;
  if (location.empty()) return;
  std::string animation = Joined({"animation/", AttributeValue(element, "name")});
  for (const char* extension : {".xml", ".tex", ".stream"}) {
    harvest->candidates->Add(LocationFile(location, animation, extension));
  }
}

// Applies the one rule that the element's name (compared with case) and
// condition select, if any.
void ApplyRules(const TXmlNode& element, Harvest* harvest) {
  std::string_view name = element.Name();
  std::string_view prefix = harvest->prefix;
  CandidateList* candidates = harvest->candidates;
  if (name == "hotspot-poly" || name == "poly-walk-area") {
    candidates->Add(Joined({prefix, AttributeValue(element, "name"), ".xml"}));
  } else if (name == "object") {
    if (std::optional<std::string_view> value = OnlyInnerValue(element)) {
      candidates->Add(Joined({prefix, *value, ".xml"}));
    }
  } else if (name == "router") {
    candidates->Add(Joined({prefix, AttributeValue(element, "grid")}));
  } else if (name == "sfx-group-item") {
    if (std::optional<std::string_view> value = OnlyInnerValue(element)) {
      candidates->Add(Joined({"audio/sfx/", *value, ".ogg"}));
    }
  } else if (name == "location") {
    ApplyLocationRule(element, harvest);
  } else if (name == "graphic") {
    ApplyGraphicRule(element, harvest);
  }
}

// Applies the rules to |root| and every element below it, each element
// before its children, children in document order. The pending elements
// wait on a heap stack, so that no nesting depth can exhaust the call stack.
void WalkXmlNode(const TXmlNode& root, Harvest* harvest) {
  std::vector<const TXmlNode*> pending = {&root};
  while (!pending.empty()) {
    const TXmlNode* element = pending.back();
    pending.pop_back();
    ApplyRules(*element, harvest);
    // Pushed in reverse, so that the first child is taken next.
    size_t first = pending.size();
    for (const TXmlNode* node : element->Nodes()) {
      if (node->Kind() == TXmlNodeKind::kElement) pending.push_back(node);
    }
    std::reverse(pending.begin() + first, pending.end());
  }
}

}  // namespace

std::string GetDirectoryPrefix(const std::string& path, const std::string& base) {
  std::string full = platform::FullPathName(path);
  std::string current = base.empty() ? platform::CurrentDirectory() : platform::FullPathName(base);
  // Without a base directory the path's own directory part is the best that
  // can be said.
  if (full.empty() || current.empty()) return WithForwardSlashes(std::string(DirectoryPart(path)));
  std::string_view directory = DirectoryPart(full);
  if (CompareIgnoringAsciiCase(DriveName(directory), DriveName(current)) != 0) {
    return WithForwardSlashes(std::string(directory));  // Another drive: stays absolute.
  }
  std::vector<std::string_view> target = DirectoryNames(directory);
  std::vector<std::string_view> from = DirectoryNames(current);
  size_t common = 0;
  while (common < target.size() && common < from.size() &&
         SameFileName(target[common], from[common])) {
    ++common;
  }
  std::string prefix;
  for (size_t i = common; i < from.size(); ++i) prefix += "../";
  for (size_t i = common; i < target.size(); ++i) {
    prefix.append(target[i]);
    prefix += '/';
  }
  return prefix;
}

namespace {

// The candidates of the document loaded from the file |name| below |root|.
CandidateList DocumentCandidates(const TNativeXml& document, const std::string& name,
                                 const std::string& root, GraphicsLocations* locations) {
  CandidateList candidates;
  if (document.Root() == nullptr) return candidates;
  Harvest harvest{GetDirectoryPrefix(JoinPath(root, name), root),
                  &name,
                  &root,
                  locations,
                  &candidates,
                  std::nullopt};
  WalkXmlNode(*document.Root(), &harvest);
  return candidates;
}

}  // namespace

CandidateList HarvestXmlNames(const std::string& name, const std::string& root,
                              GraphicsLocations* locations) {
  TNativeXml document;
  if (!document.LoadFromFile(JoinPath(root, name))) return CandidateList();
  return DocumentCandidates(document, name, root, locations);
}

CandidateList HarvestXmlBytes(const std::string& name, const uint8_t* data, size_t size,
                              const std::string& root, GraphicsLocations* locations) {
  TNativeXml document;
  document.LoadFromBuffer(data, size);
  return DocumentCandidates(document, name, root, locations);
}

}  // namespace packrift
