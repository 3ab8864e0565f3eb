// fuzz_xml.cc: the XML reader and the whole XML harvest.
//
// Input: one byte that picks where the document is harvested from, then the
// document. Checked for every input:
//  - the reader's nodes are well-formed: kinds from the fixed set, the fixed
//    word as the name of every node that is not an element or attribute,
//    names made of name bytes, inner nodes on elements only, attributes
//    before content, text trimmed, whitespace nodes of whitespace only, an
//    element's value that of its first text or CDATA node, line feeds of
//    text delivered as CR LF, no more nodes than input bytes; and, for a
//    plain ASCII document, names and values that are substrings of the
//    input (values only when it holds no reference to resolve);
//  - the harvest returns exactly the sorted, duplicate-free list that the
//    element rules give when applied here to the same tree, and the two
//    path lookups agree with what the chosen path must give.
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "extractor/candidate_list.h"
#include "extractor/xml_harvest.h"
#include "tests/fuzz/reference.h"
#include "tests/fuzz/sandbox.h"
#include "xml/native_xml.h"

namespace packrift {

namespace {

// The console sink: cleared before the harvest and required to be empty after it, so a message the
// harvest prints counts as a failure.
std::string g_console;

// Null means element or attribute, the kinds that carry names of their own; CheckNode branches on
// that.
const char* FixedName(TXmlNodeKind kind) {
  switch (kind) {
    case TXmlNodeKind::kCharData:
      return "CharData";
    case TXmlNodeKind::kWhiteSpace:
      return "WhiteSpace";
    case TXmlNodeKind::kComment:
      return "Comment";
    case TXmlNodeKind::kCData:
      return "CData";
    case TXmlNodeKind::kPI:
      return "PI";
    default:
      return nullptr;
  }
}

// The cast keeps bytes from 0x80 up as name bytes where char is signed. The >= 33 test also has to
// come first: strchr would find a zero byte at the terminator of the set.
bool IsNameByte(char c) {
  return static_cast<unsigned char>(c) >= 33 && std::strchr("/>=<\"'", c) == nullptr;
}

// Any byte up to 32 counts, control characters included. Empty text passes too, so CheckNode tests
// for emptiness itself.
bool AllWhiteSpace(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 33) return false;
  }
  return true;
}

// Every LF preceded by CR.
bool LineFeedsAreCrLf(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // A line feed at index 0 has nothing before it and fails; a CR without a line feed is no error
    // here.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

// Undoes the CR LF delivery so that a value can be searched for in the normalized input: "a\r\nb"
// becomes "a\nb", while the lone CR in "a\rb" stays.
std::string WithoutCr(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  }
  return out;
}

// What the document is before its nodes are made: line breaks as LF.
std::string NormalizeLineBreaks(std::string_view input) {
  std::string out;
  for (size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '\r') {
      out.push_back('\n');
      // Skipping the LF of a pair makes "\r\n" one line break, while "\r\r\n" still gives two.
      if (i + 1 < input.size() && input[i + 1] == '\n') ++i;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

// Judged once for the document and passed to each CheckNode call; it decides which of the
// substring checks can be applied.
struct Plainness {
  bool ascii = false;  // No conversion can touch the text.
  // A resolved reference puts text into a value that the input does not hold, as "&lt;" gives "<",
  // so one '&' anywhere turns the affected searches off.
  bool no_references = false;
  std::string normalized;  // The input with its line breaks as LF.
};

Plainness JudgePlainness(std::string_view input) {
  Plainness plain;
  plain.ascii = true;
  for (char c : input) {
    if (static_cast<unsigned char>(c) >= 0x80) plain.ascii = false;
  }
  plain.no_references = input.find('&') == std::string_view::npos;
  plain.normalized = NormalizeLineBreaks(input);
  return plain;
}

// Checks a node by itself; the order of an element's inner nodes and its value are left to
// CheckElement.
void CheckNode(const TXmlNode& node, const Plainness& plain) {
  TXmlNodeKind kind = node.Kind();
  int k = static_cast<int>(kind);
  // The range must be tested before FixedName, which returns null for an unknown kind and would
  // let it pass as an element. The test relies on kElement and kPI being the lowest and highest
  // kinds.
  FUZZ_CHECK(
      k >= static_cast<int>(TXmlNodeKind::kElement) && k <= static_cast<int>(TXmlNodeKind::kPI),
      "a node of kind " + std::to_string(k));
  const std::string name(node.Name());
  const std::string value(node.Value());
  if (const char* fixed = FixedName(kind)) {
    FUZZ_CHECK(name == fixed, "a " + std::string(fixed) + " node named \"" + name + "\"");
    FUZZ_CHECK(node.Nodes().empty(), "a " + name + " node with inner nodes");
  } else {
    FUZZ_CHECK(!name.empty(), "an element or attribute without a name");
    for (char c : name) FUZZ_CHECK(IsNameByte(c), "a name byte that ends names: " + name);
    // Being ASCII is enough here: names are expected as written even when the document holds
    // references.
    if (plain.ascii) {
      FUZZ_CHECK(plain.normalized.find(name) != std::string::npos, "a name not in the input");
    }
  }
  switch (kind) {
    case TXmlNodeKind::kAttribute:
      FUZZ_CHECK(node.Nodes().empty(), "an attribute with inner nodes");
      if (plain.ascii && plain.no_references) {
        // The value is searched for without WithoutCr, so a line break inside an attribute must
        // arrive as a bare LF. An empty value is found at position 0 and passes.
        FUZZ_CHECK(plain.normalized.find(value) != std::string::npos,
                   "an attribute value not in the input");
      }
      break;
    case TXmlNodeKind::kWhiteSpace:
      FUZZ_CHECK(!value.empty() && AllWhiteSpace(value), "a whitespace node holding text");
      FUZZ_CHECK(LineFeedsAreCrLf(value), "a whitespace LF without CR");
      break;
    case TXmlNodeKind::kCharData:
      FUZZ_CHECK(!value.empty(), "an empty text node");
      FUZZ_CHECK(LineFeedsAreCrLf(value), "a text LF without CR");
      // A reference such as "&#32;" can leave a space at either end, so trimming is judged only
      // without references. The emptiness check above must come first, because front and back need
      // at least one character.
      if (plain.no_references) {
        FUZZ_CHECK(static_cast<unsigned char>(value.front()) >= 33 &&
                       static_cast<unsigned char>(value.back()) >= 33,
                   "an untrimmed text node");
      }
      break;
    case TXmlNodeKind::kComment:
    case TXmlNodeKind::kPI:
      FUZZ_CHECK(LineFeedsAreCrLf(value), "a comment or PI LF without CR");
      break;
    case TXmlNodeKind::kCData:
      FUZZ_CHECK(value.find('\r') == std::string::npos, "a CR in a CDATA section");
      // CDATA resolves no references and keeps bare line feeds, so neither no_references nor
      // WithoutCr is needed.
      if (plain.ascii) {
        FUZZ_CHECK(plain.normalized.find(value) != std::string::npos, "CDATA not in the input");
      }
      break;
    case TXmlNodeKind::kElement:
      break;
  }
  if (plain.ascii && plain.no_references &&
      (kind == TXmlNodeKind::kCharData || kind == TXmlNodeKind::kWhiteSpace ||
       kind == TXmlNodeKind::kComment || kind == TXmlNodeKind::kPI)) {
    FUZZ_CHECK(plain.normalized.find(WithoutCr(value)) != std::string::npos,
               "a " + name + " value not in the input");
  }
}

void CheckElement(const TXmlNode& element) {
  bool content_seen = false;
  // Optional, so that an empty first CDATA section still settles the value: in
  // <a><![CDATA[]]>x</a> the expected value is empty, not "x".
  std::optional<std::string> first_value;
  for (const TXmlNode* child : element.Nodes()) {
    TXmlNodeKind kind = child->Kind();
    if (kind == TXmlNodeKind::kAttribute) {
      FUZZ_CHECK(!content_seen,
                 "an attribute after content in <" + std::string(element.Name()) + ">");
    } else if (kind != TXmlNodeKind::kWhiteSpace) {
      content_seen = true;
    }
    if (!first_value && (kind == TXmlNodeKind::kCharData || kind == TXmlNodeKind::kCData)) {
      first_value = std::string(child->Value());
    }
  }
  FUZZ_CHECK(element.Value() == (first_value ? *first_value : std::string()),
             "the value of <" + std::string(element.Name()) + "> is not that of its first text");
}

// Visits every node once, without recursion, checking each.
void CheckTree(const TNativeXml& document, std::string_view input) {
  const TXmlNode* root = document.Root();
  if (root == nullptr) return;
  FUZZ_CHECK(root->Kind() == TXmlNodeKind::kElement, "a root that is no element");
  Plainness plain = JudgePlainness(input);
  std::set<const TXmlNode*> seen;
  // An explicit stack, since deeply nested input could exhaust the call stack of a recursive walk.
  std::vector<const TXmlNode*> pending = {root};
  while (!pending.empty()) {
    const TXmlNode* node = pending.back();
    pending.pop_back();
    // Checked before the inner nodes are pushed, so a cycle or a shared node stops the run here
    // instead of looping.
    FUZZ_CHECK(seen.insert(node).second, "a node reached twice");
    CheckNode(*node, plain);
    if (node->Kind() == TXmlNodeKind::kElement) {
      CheckElement(*node);
      for (const TXmlNode* child : node->Nodes()) pending.push_back(child);
    }
  }
  // A node takes at least one byte of input: "<a/>" is 4 bytes for one node.
  FUZZ_CHECK(seen.size() <= input.size(), std::to_string(seen.size()) + " nodes from " +
                                              std::to_string(input.size()) + " bytes");
}

// ---- The element rules, applied independently ---------------------------

struct Placement {
  const char* path;
  // The directory part of the path with backslashes turned into slashes, as "a\b/c.xml" gives
  // "a/b/".
  const char* prefix;
  const char* location_file;  // Null when the path has no location file.
};

// Indexed by the low two bits of the first input byte, so it must keep four entries. The third
// path is its own location file, which lets the fuzzed document supply the graphics location.
const Placement kPlacements[] = {
    {"h.xml", "", nullptr},
    {"location/harbour/objects.xml", "location/harbour/", "location/harbour/harbour.xml"},
    {"location/harbour/harbour.xml", "location/harbour/", "location/harbour/harbour.xml"},
    {"a\\b/c.xml", "a/b/", nullptr},
};

const char kLocationDocument[] =
    "<location>\n  <graphics-location>harbour_gl</graphics-location>\n</location>\n";

// The set compares without regard to case and keeps the first spelling: after "A.xml", adding
// "a.xml" changes nothing. The order of Add calls therefore shows in the result, which is compared
// to the byte.
class ReferenceList {
 public:
  void Add(std::string text) {
    if (set_.insert(text).second) order_.push_back(std::move(text));
  }
  std::vector<std::string> Sorted() const { return {set_.begin(), set_.end()}; }

 private:
  struct Less {
    bool operator()(const std::string& a, const std::string& b) const {
      return reference::CompareFolded(a, b) < 0;
    }
  };
  std::set<std::string, Less> set_;
  std::vector<std::string> order_;
};

// The first attribute of that name in any case. A missing attribute and an empty one both give an
// empty string, and the rules still build a path from it.
std::string Attribute(const TXmlNode& element, std::string_view name) {
  for (const TXmlNode* node : element.Nodes()) {
    if (node->Kind() == TXmlNodeKind::kAttribute &&
        reference::CompareFolded(node->Name(), name) == 0) {
      return std::string(node->Value());
    }
  }
  return std::string();
}

// The first inner node counts whatever its kind, so <background x="1">a</background> gives "1",
// not "a".
std::string FirstInner(const TXmlNode& node) {
  return node.Nodes().empty() ? std::string() : std::string(node.Nodes()[0]->Value());
}

// Takes the first match and its own value, whereas the location rule in ApplyRules takes the last
// match and its first inner value. The names must match in case.
std::string GraphicsLocationOf(const std::string& document) {
  TNativeXml xml;
  xml.LoadFromBuffer(document.data(), document.size());
  const TXmlNode* root = xml.Root();
  if (root == nullptr || root->Name() != "location") return std::string();
  for (const TXmlNode* node : root->Nodes()) {
    if (node->Name() == "graphics-location") return std::string(node->Value());
  }
  return std::string();
}

// Applies the rules to one element without descending; |p| is the path prefix and |g| the graphics
// location, empty when there is none.
void ApplyRules(const TXmlNode& e, const std::string& p, const std::string& g,
                ReferenceList* list) {
  const std::string name(e.Name());
  const std::string base = "graphics/1280x720/location/";
  if (name == "hotspot-poly" || name == "poly-walk-area") {
    list->Add(p + Attribute(e, "name") + ".xml");
  } else if (name == "object") {
    // Attributes count as inner nodes: <object>door</object> gives "door.xml" after the prefix,
    // <object id="1">door</object> has two nodes and gives nothing.
    if (e.Nodes().size() == 1) list->Add(p + std::string(e.Nodes()[0]->Value()) + ".xml");
  } else if (name == "router") {
    // The grid attribute is used as it stands, with no extension added.
    list->Add(p + Attribute(e, "grid"));
  } else if (name == "sfx-group-item") {
    if (e.Nodes().size() == 1) {
      list->Add("audio/sfx/" + std::string(e.Nodes()[0]->Value()) + ".ogg");
    }
  } else if (name == "location") {
    // Layers are collected first because graphics-location may follow them in the document.
    std::vector<std::string> layers;
    std::string location;
    for (const TXmlNode* node : e.Nodes()) {
      if (node->Name() == "background" || node->Name() == "foreground") {
        layers.push_back(FirstInner(*node));
      } else if (node->Name() == "graphics-location") {
        location = FirstInner(*node);
      }
    }
    // Without a location even the fixed mask and shadow names are left out.
    if (location.empty()) return;
    for (const std::string& layer : layers) {
      list->Add(base + location + "/" + layer + ".xml");
      list->Add(base + location + "/" + layer + ".tex");
    }
    for (const char* fixed :
         {"lightmask.tex", "lightmask2.tex", "shadowmap.sdw", "shadowmap2.sdw"}) {
      list->Add(base + location + "/" + fixed);
    }
  } else if (name == "graphic") {
    // Depends on the location passed in, not on a graphics-location in the tree being walked.
    if (g.empty()) return;
    for (const char* extension : {".xml", ".tex", ".stream"}) {
      list->Add(base + g + "/animation/" + Attribute(e, "name") + extension);
    }
  }
}

std::vector<std::string> ExpectedHarvest(const TNativeXml& document, const std::string& prefix,
                                         const std::string& location) {
  ReferenceList list;
  if (document.Root() == nullptr) return {};
  std::vector<const TXmlNode*> pending = {document.Root()};
  while (!pending.empty()) {
    const TXmlNode* element = pending.back();
    pending.pop_back();
    ApplyRules(*element, prefix, location, &list);
    const std::vector<const TXmlNode*> nodes(element->Nodes().begin(), element->Nodes().end());
    // Pushed in reverse so that the first inner element is popped first. This visits the elements
    // in document order, which decides which spelling of a duplicate is kept.
    for (size_t i = nodes.size(); i > 0; --i) {
      if (nodes[i - 1]->Kind() == TXmlNodeKind::kElement) pending.push_back(nodes[i - 1]);
    }
  }
  return list.Sorted();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Sandbox::Get();
  SetConsoleSink(&g_console);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Placement& placement = kPlacements[data[0] & 3];
  // Matters only for objects.xml: the other paths have no location file or are that file
  // themselves.
  bool with_location_file = (data[0] & 4) != 0;
  std::string document(reinterpret_cast<const char*>(data + 1), size - 1);

  TNativeXml xml;
  xml.LoadFromBuffer(document.data(), document.size());
  CheckTree(xml, document);

  fuzz::Sandbox& sandbox = fuzz::Sandbox::Get();
  std::string path = placement.path;
  std::string location_document;
  // Nothing more to write in this case, since the document itself is stored under this path below.
  if (placement.location_file != nullptr && path == placement.location_file) {
    location_document = document;
  } else if (placement.location_file != nullptr && with_location_file) {
    location_document = kLocationDocument;
    sandbox.WriteWorkFile(placement.location_file, location_document);
  }
  sandbox.WriteWorkFile(path, document);
  std::string location = location_document.empty() ? "" : GraphicsLocationOf(location_document);
  std::vector<std::string> expected = ExpectedHarvest(xml, placement.prefix, location);

  g_console.clear();
  {
    // Starts after the input files are written and is checked before they are removed, so the
    // sandbox's own file work stays outside the watched span.
    fuzz::Watch watch;
    FUZZ_CHECK(GetDirectoryPrefix(path) == placement.prefix, "the prefix of " + path);
    FUZZ_CHECK(FindGraphicsLocation(path) == location, "the graphics location of " + path);
    CandidateList candidates = HarvestXmlNames(path);
    const std::vector<std::string>& got = candidates.Entries();
    for (size_t i = 1; i < got.size(); ++i) {
      // Strictly ascending neighbours prove both order and uniqueness, as two texts differing only
      // in case compare as 0.
      FUZZ_CHECK(reference::CompareFolded(got[i - 1], got[i]) < 0,
                 "not sorted or not free of duplicates at " + std::to_string(i));
    }
    FUZZ_CHECK(got == expected, std::to_string(got.size()) + " candidates, expected " +
                                    std::to_string(expected.size()));
    // Flushed before the test so that pending output reaches g_console in time to be seen.
    FlushConsole();
    FUZZ_CHECK(g_console.empty(), "the harvest printed \"" + g_console + "\"");
    watch.Check();
  }
  // A location file left behind would change the graphics location found for the next input.
  sandbox.RemoveFiles();
  return 0;
}

}  // namespace packrift
