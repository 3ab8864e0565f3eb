// native_xml.cc: decoding a document to UTF-8 and parsing it into the
// inner-node model, in one forward pass without recursion.
#include "xml/native_xml.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "common/buffer.h"
#include "common/console.h"
#include "common/files.h"
#include "common/platform.h"
#include "common/text.h"

namespace {

bool IsWhiteSpace(char c) { return static_cast<unsigned char>(c) < 33; }

// A byte that may start a tag name; anything else after "<" is text.
bool IsNameStart(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

// Names are read leniently: everything up to whitespace or a byte that has
// a meaning inside a tag.
bool IsNameChar(char c) {
  switch (c) {
    case '/':
    case '>':
    case '=':
    case '<':
    case '"':
    case '\'':
      return false;
    default:
      return !IsWhiteSpace(c);
  }
}

void AppendUtf8(uint32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// ---- Decoding ------------------------------------------------------------

void DecodeUtf16(const uint8_t* data, size_t size, bool little_endian, std::string* out) {
  out->reserve(size);
  auto unit_at = [&](size_t i) -> uint32_t {
    return little_endian ? data[i] | (data[i + 1] << 8) : (data[i] << 8) | data[i + 1];
  };
  for (size_t i = 0; i + 1 < size; i += 2) {
    uint32_t unit = unit_at(i);
    uint32_t code_point = unit;
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      code_point = 0xFFFD;  // A surrogate that is not part of a pair.
      if (unit <= 0xDBFF && i + 3 < size) {
        uint32_t low = unit_at(i + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          code_point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
    }
    AppendUtf8(code_point, out);
  }
  // An odd last byte is half a code unit: invalid, like a lone surrogate.
  if (size % 2 != 0) AppendUtf8(0xFFFD, out);
}

// The code points of windows-1252 bytes 0x80 to 0x9F. The five bytes the
// code page leaves undefined keep their own value, as Windows maps them.
const uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void DecodeSingleByte(const uint8_t* data, size_t size, bool windows_1252, std::string* out) {
  out->reserve(size);
  for (size_t i = 0; i < size; ++i) {
    uint32_t code_point = data[i];
    if (windows_1252 && code_point >= 0x80 && code_point < 0xA0) {
      code_point = kWindows1252High[code_point - 0x80];
    }
    AppendUtf8(code_point, out);
  }
}

enum class Encoding { kUtf8, kIso88591, kWindows1252 };

// The encoding that the XML declaration at the start of |text| names, when
// it is one that needs converting; UTF-8 otherwise.
Encoding DeclaredEncoding(std::string_view text) {
  if (text.size() < 6 || !StartsWith(text, "<?xml") || !IsWhiteSpace(text[5])) {
    return Encoding::kUtf8;
  }
  std::string_view declaration = text.substr(0, text.find('>'));
  size_t pos = declaration.find("encoding");
  if (pos == std::string_view::npos) return Encoding::kUtf8;
  pos += 8;
  while (pos < declaration.size() && IsWhiteSpace(declaration[pos])) ++pos;
  if (pos >= declaration.size() || declaration[pos] != '=') return Encoding::kUtf8;
  ++pos;
  while (pos < declaration.size() && IsWhiteSpace(declaration[pos])) ++pos;
  if (pos >= declaration.size() || (declaration[pos] != '"' && declaration[pos] != '\'')) {
    return Encoding::kUtf8;
  }
  size_t close = declaration.find(declaration[pos], pos + 1);
  if (close == std::string_view::npos) return Encoding::kUtf8;
  std::string_view name = declaration.substr(pos + 1, close - pos - 1);
  if (CompareIgnoringAsciiCase(name, "iso-8859-1") == 0) return Encoding::kIso88591;
  if (CompareIgnoringAsciiCase(name, "windows-1252") == 0) return Encoding::kWindows1252;
  return Encoding::kUtf8;
}

// Turns CR LF and a lone CR into LF, in place.
void NormaliseLineBreaks(std::string* text) {
  size_t read = text->find('\r');
  if (read == std::string::npos) return;
  size_t write = read;
  for (; read < text->size(); ++read) {
    char c = (*text)[read];
    if (c == '\r') {
      c = '\n';
      if (read + 1 < text->size() && (*text)[read + 1] == '\n') ++read;
    }
    (*text)[write++] = c;
  }
  text->resize(write);
}

// The document as UTF-8 with every line break a single LF.
std::string DecodeDocument(const uint8_t* data, size_t size) {
  std::string text;
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    text.assign(reinterpret_cast<const char*>(data) + 3, size - 3);
  } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    DecodeUtf16(data + 2, size - 2, true, &text);
  } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    DecodeUtf16(data + 2, size - 2, false, &text);
  } else {
    std::string_view raw(reinterpret_cast<const char*>(data), size);
    switch (DeclaredEncoding(raw)) {
      case Encoding::kIso88591:
        DecodeSingleByte(data, size, false, &text);
        break;
      case Encoding::kWindows1252:
        DecodeSingleByte(data, size, true, &text);
        break;
      case Encoding::kUtf8:
        text.assign(raw);
        break;
    }
  }
  NormaliseLineBreaks(&text);
  return text;
}

// ---- References ----------------------------------------------------------

// Reads the digits of a character reference; false when there are none,
// when a byte is no digit, or when the value is no character.
bool ParseCharacterNumber(std::string_view digits, uint32_t* code_point) {
  int base = 10;
  if (!digits.empty() && digits[0] == 'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  uint32_t value = 0;
  for (char c : digits) {
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    value = value * static_cast<uint32_t>(base) + digit;
    if (value > 0x10FFFF) return false;  // Also keeps the sum from overflowing.
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *code_point = value;
  return true;
}

// The length of a numeric reference's digits ("x41" in "&#x41;") that
// start |text|: the run of bytes that can be digits, whatever its length,
// since leading zeros may make a reference arbitrarily long.
size_t NumberLength(std::string_view text) {
  auto is_digit = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  size_t length = !text.empty() && text[0] == 'x' ? 1 : 0;
  while (length < text.size() && is_digit(text[length])) ++length;
  return length;
}

// The length of the reference that starts |text| (at its "&") and the
// character it stands for; 0 when |text| starts no reference we resolve.
size_t ParseReference(std::string_view text, uint32_t* code_point) {
  if (text.size() > 1 && text[1] == '#') {
    size_t semicolon = 2 + NumberLength(text.substr(2));
    if (semicolon >= text.size() || text[semicolon] != ';') return 0;
    return ParseCharacterNumber(text.substr(2, semicolon - 2), code_point) ? semicolon + 1 : 0;
  }
  // The longest entity name is "apos" or "quot".
  const size_t kLongest = 5;
  size_t semicolon = text.substr(0, kLongest + 1).find(';');
  if (semicolon == std::string_view::npos) return 0;
  std::string_view name = text.substr(1, semicolon - 1);
  static const struct {
    const char* name;
    char value;
  } kEntities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
  for (const auto& entity : kEntities) {
    if (name == entity.name) {
      *code_point = static_cast<unsigned char>(entity.value);
      return semicolon + 1;
    }
  }
  return 0;
}

// Appends |raw| to |out| with references resolved and, when |crlf| is set,
// each LF written as CR LF.
void AppendValue(std::string_view raw, bool crlf, std::string* out) {
  const char* stops = crlf ? "&\n" : "&";
  size_t pos = 0;
  while (pos < raw.size()) {
    size_t stop = raw.find_first_of(stops, pos);
    if (stop == std::string_view::npos) stop = raw.size();
    out->append(raw.data() + pos, stop - pos);
    if (stop == raw.size()) break;
    uint32_t code_point = static_cast<unsigned char>(raw[stop]);
    size_t length = 1;
    if (raw[stop] == '&') {
      length = ParseReference(raw.substr(stop), &code_point);
      if (length == 0) {
        code_point = '&';  // Not a reference: the "&" stays as written.
        length = 1;
      }
    }
    if (crlf && code_point == '\n') out->push_back('\r');
    AppendUtf8(code_point, out);
    pos = stop + length;
  }
}

std::string MakeValue(std::string_view raw, bool crlf) {
  std::string value;
  value.reserve(raw.size());
  AppendValue(raw, crlf, &value);
  return value;
}

}  // namespace

// ---- Parsing ---------------------------------------------------------------

namespace native_xml_internal {

// Reads the decoded text of one document into its nodes. Every Read routine
// starts at pos_ and leaves pos_ after what it has read; none reads past the
// end of the text.
class Parser {
 public:
  Parser(std::string_view text, TNativeXml* document) : text_(text), document_(document) {}

  void Run() {
    while (pos_ < text_.size() && !done_) {
      if (StartsMarkup(pos_)) {
        ReadMarkup();
      } else {
        ReadCharData();
      }
    }
  }

 private:
  bool At(size_t pos, std::string_view what) const {
    return pos <= text_.size() && text_.substr(pos, what.size()) == what;
  }

  bool StartsMarkup(size_t pos) const {
    if (text_[pos] != '<' || pos + 1 >= text_.size()) return false;
    char next = text_[pos + 1];
    return next == '!' || next == '?' || next == '/' || IsNameStart(next);
  }

  size_t SkipWhiteSpace(size_t pos) const {
    while (pos < text_.size() && IsWhiteSpace(text_[pos])) ++pos;
    return pos;
  }

  // The position of |what| at or after |from|, or the end of the text.
  size_t FindOrEnd(std::string_view what, size_t from) const {
    size_t found = text_.find(what, from);
    return found == std::string_view::npos ? text_.size() : found;
  }

  // Where a construct closed by |close| that starts at |open_end| ends, and
  // its content; an unclosed one runs to the end of the text.
  std::string_view ReadDelimited(size_t open_end, std::string_view close) {
    size_t end = FindOrEnd(close, open_end);
    pos_ = end == text_.size() ? end : end + close.size();
    return text_.substr(open_end, end - open_end);
  }

  TXmlNode* NewNode(TXmlNodeKind kind, std::string name) {
    return &document_->nodes_.emplace_back(kind, std::move(name));
  }

  TXmlNode* NewNode(TXmlNodeKind kind, std::string name, std::string value) {
    TXmlNode* node = NewNode(kind, std::move(name));
    node->value_ = std::move(value);
    return node;
  }

  static void Append(TXmlNode* parent, TXmlNode* child) {
    parent->nodes_.push_back(child);
    bool gives_value =
        child->kind_ == TXmlNodeKind::kCharData || child->kind_ == TXmlNodeKind::kCData;
    if (gives_value && !parent->has_value_) {
      parent->value_ = child->value_;
      parent->has_value_ = true;
    }
  }

  // Content outside the root element makes no nodes.
  bool InElement() const { return !open_.empty(); }

  void AppendToOpen(TXmlNodeKind kind, const char* name, std::string value) {
    Append(open_.back(), NewNode(kind, name, std::move(value)));
  }

  void ReadMarkup() {
    if (At(pos_, "<!--")) {
      std::string_view content = ReadDelimited(pos_ + 4, "-->");
      if (InElement()) AppendToOpen(TXmlNodeKind::kComment, "Comment", MakeValue(content, true));
    } else if (At(pos_, "<![CDATA[")) {
      std::string_view content = ReadDelimited(pos_ + 9, "]]>");
      if (InElement()) AppendToOpen(TXmlNodeKind::kCData, "CData", std::string(content));
    } else if (At(pos_, "<?")) {
      std::string_view content = ReadDelimited(pos_ + 2, "?>");
      if (InElement()) AppendToOpen(TXmlNodeKind::kPI, "PI", MakeValue(content, true));
    } else if (At(pos_, "<!")) {
      SkipDeclaration();
    } else if (At(pos_, "</")) {
      ReadEndTag();
    } else {
      ReadStartTag();
    }
  }

  // A document type declaration, or any other "<!" markup: no node. It ends
  // at the first ">" outside quoted literals and outside an internal subset
  // in brackets, whose declarations, literals and comments may hold ">".
  void SkipDeclaration() {
    size_t pos = pos_ + 2;
    while (pos < text_.size() && text_[pos] != '>') {
      if (text_[pos] == '[') {
        pos = SkipInternalSubset(pos + 1);
      } else {
        pos = SkipLiteralOrByte(pos);
      }
    }
    pos_ = pos < text_.size() ? pos + 1 : pos;
  }

  // Returns the position after the "]" that closes the internal subset
  // whose content starts at |pos|, or the end of the text.
  size_t SkipInternalSubset(size_t pos) const {
    while (pos < text_.size() && text_[pos] != ']') {
      if (At(pos, "<!--")) {
        size_t end = FindOrEnd("-->", pos + 4);
        pos = end == text_.size() ? end : end + 3;
      } else if (At(pos, "<?")) {
        size_t end = FindOrEnd("?>", pos + 2);
        pos = end == text_.size() ? end : end + 2;
      } else {
        pos = SkipLiteralOrByte(pos);
      }
    }
    return pos < text_.size() ? pos + 1 : pos;
  }

  // The position after the quoted literal that starts at |pos| (or the end
  // of the text when it is not closed); |pos| + 1 for any other byte.
  size_t SkipLiteralOrByte(size_t pos) const {
    char c = text_[pos];
    if (c != '"' && c != '\'') return pos + 1;
    size_t close = text_.find(c, pos + 1);
    return close == std::string_view::npos ? text_.size() : close + 1;
  }

  // Any end tag closes the element that is open; an end tag cut short by
  // the next "<" ends there.
  void ReadEndTag() {
    size_t pos = pos_ + 2;
    while (pos < text_.size() && text_[pos] != '>' && text_[pos] != '<') ++pos;
    pos_ = pos < text_.size() && text_[pos] == '>' ? pos + 1 : pos;
    if (!InElement()) return;
    open_.pop_back();
    done_ = open_.empty();
  }

  void ReadCharData() {
    // The first byte is data even when it is a "<" that starts no markup.
    size_t end = pos_ + 1;
    while (end < text_.size()) {
      end = FindOrEnd("<", end);
      if (end == text_.size() || StartsMarkup(end)) break;
      ++end;
    }
    std::string_view data = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (InElement()) AppendCharData(data);
  }

  void AppendCharData(std::string_view data) {
    size_t lead = 0;
    while (lead < data.size() && IsWhiteSpace(data[lead])) ++lead;
    if (lead == data.size()) {
      AppendToOpen(TXmlNodeKind::kWhiteSpace, "WhiteSpace", MakeValue(data, true));
      return;
    }
    size_t trail = data.size();
    while (IsWhiteSpace(data[trail - 1])) --trail;
    if (lead > 0) {
      AppendToOpen(TXmlNodeKind::kWhiteSpace, "WhiteSpace", MakeValue(data.substr(0, lead), true));
    }
    AppendToOpen(TXmlNodeKind::kCharData, "CharData",
                 MakeValue(data.substr(lead, trail - lead), true));
    if (trail < data.size()) {
      AppendToOpen(TXmlNodeKind::kWhiteSpace, "WhiteSpace", MakeValue(data.substr(trail), true));
    }
  }

  void ReadStartTag() {
    size_t pos = pos_ + 1;
    size_t name_end = pos;
    while (name_end < text_.size() && IsNameChar(text_[name_end])) ++name_end;
    TXmlNode* element =
        NewNode(TXmlNodeKind::kElement, std::string(text_.substr(pos, name_end - pos)));
    if (InElement()) {
      Append(open_.back(), element);
    } else {
      document_->root_ = element;
    }
    bool empty_element = ReadAttributes(name_end, element);
    if (empty_element) {
      done_ = !InElement();
    } else {
      open_.push_back(element);
    }
  }

  // Reads the rest of a start tag from |pos| into |element|. True when the
  // tag ends in "/>". A tag cut short by the end of the text or by a "<"
  // ends there and leaves the element open.
  bool ReadAttributes(size_t pos, TXmlNode* element) {
    while (true) {
      size_t run = pos;
      pos = SkipWhiteSpace(pos);
      std::string_view space = text_.substr(run, pos - run);
      if (!space.empty() && space != " ") {
        Append(element, NewNode(TXmlNodeKind::kWhiteSpace, "WhiteSpace", MakeValue(space, true)));
      }
      if (pos >= text_.size() || text_[pos] == '<') break;
      if (text_[pos] == '>') {
        ++pos;
        break;
      }
      if (At(pos, "/>")) {
        pos_ = pos + 2;
        return true;
      }
      if (IsNameChar(text_[pos])) {
        pos = ReadAttribute(pos, element);
      } else {
        ++pos;  // A stray "/", "=" or quote is passed over.
      }
    }
    pos_ = pos;
    return false;
  }

  // Reads one attribute at |pos| into |element|; returns where it ends. An
  // attribute without "=" has the empty value; a value without quotes runs
  // to the next whitespace or end of the tag.
  size_t ReadAttribute(size_t pos, TXmlNode* element) {
    size_t name_end = pos;
    while (name_end < text_.size() && IsNameChar(text_[name_end])) ++name_end;
    TXmlNode* attribute =
        NewNode(TXmlNodeKind::kAttribute, std::string(text_.substr(pos, name_end - pos)));
    Append(element, attribute);
    size_t equals = SkipWhiteSpace(name_end);
    if (equals >= text_.size() || text_[equals] != '=') return name_end;
    size_t start = SkipWhiteSpace(equals + 1);
    if (start < text_.size() && (text_[start] == '"' || text_[start] == '\'')) {
      size_t close = text_.find(text_[start], start + 1);
      if (close == std::string_view::npos) close = text_.size();
      attribute->value_ = MakeValue(text_.substr(start + 1, close - start - 1), false);
      return close < text_.size() ? close + 1 : close;
    }
    size_t end = start;
    while (end < text_.size() && !IsWhiteSpace(text_[end]) && text_[end] != '>' &&
           text_[end] != '<' && !At(end, "/>")) {
      ++end;
    }
    attribute->value_ = MakeValue(text_.substr(start, end - start), false);
    return end;
  }

  std::string_view text_;
  TNativeXml* document_;
  size_t pos_ = 0;
  bool done_ = false;            // The root element has been closed.
  std::vector<TXmlNode*> open_;  // The open elements, innermost last.
};

}  // namespace native_xml_internal

void TNativeXml::Clear() {
  root_ = nullptr;
  nodes_.clear();
}

void TNativeXml::LoadFromBuffer(const void* data, size_t size) {
  Clear();
  std::string text = DecodeDocument(static_cast<const uint8_t*>(data), size);
  native_xml_internal::Parser(text, this).Run();
}

bool TNativeXml::LoadFromFile(const std::string& path) {
  Clear();
  platform::File file;
  if (!OpenForReading(&file, path)) return false;
  TBuffer buffer;
  if (!ReadWholeFile(&file, &buffer)) Fatal("error reading " + path);
  file.Close();
  LoadFromBuffer(buffer.data(), buffer.size());
  return true;
}
