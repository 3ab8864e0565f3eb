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
#include "common/utf16.h"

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
  uint8_t bytes[4];
  out->append(reinterpret_cast<const char*>(bytes), PutUtf8(code_point, bytes));
}

// ---- Decoding ------------------------------------------------------------

void DecodeUtf16(const uint8_t* data, size_t size, bool little_endian, std::string* out) {
  out->resize(Utf8LimitOfUtf16(size));
  out->resize(Utf16ToUtf8(data, size, !little_endian, reinterpret_cast<uint8_t*>(out->data())));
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

// True when the value of |raw| is |raw| itself: no reference to resolve
// and, when |crlf| is set, no line break to widen.
bool ValueIsRaw(std::string_view raw, bool crlf) {
  return raw.find_first_of(crlf ? "&\n" : "&") == std::string_view::npos;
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
    while (InElement()) CloseElement();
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

  // A new node after all others, with no name and an empty value.
  TXmlNode* NewNode(TXmlNodeKind kind) {
    TNativeXml* document = document_;
    uint32_t index = document->node_count_;
    if ((index & (TNativeXml::kChunkSize - 1)) == 0) {
      document->chunks_.emplace_back(new TXmlNode[TNativeXml::kChunkSize]);
    }
    ++document->node_count_;
    TXmlNode* node = &document->At(index);
    node->document_ = document;
    node->index_ = index;
    node->name_offset_ = 0;
    node->name_length_ = 0;
    node->count_or_offset_ = 0;
    node->span_or_length_ = kind == TXmlNodeKind::kElement ? 1 : 0;
    node->kind_ = kind;
    node->value_stored_ = false;
    return node;
  }

  // An element or attribute named by the text from |begin| to |end|.
  TXmlNode* NewNamedNode(TXmlNodeKind kind, size_t begin, size_t end) {
    TXmlNode* node = NewNode(kind);
    node->name_offset_ = static_cast<uint32_t>(begin);
    node->name_length_ = static_cast<uint32_t>(end - begin);
    return node;
  }

  // Gives |node| the value of |raw|, a part of the text, with references
  // resolved and, when |crlf| is set, each LF delivered as CR LF. A value
  // equal to its raw text is a view of it; any other is stored apart.
  void SetValue(TXmlNode* node, std::string_view raw, bool crlf) {
    if (ValueIsRaw(raw, crlf)) {
      SetRawValue(node, raw);
      return;
    }
    std::string& stored = document_->stored_;
    size_t offset = stored.size();
    AppendValue(raw, crlf, &stored);
    node->count_or_offset_ = static_cast<uint32_t>(offset);
    node->span_or_length_ = static_cast<uint32_t>(stored.size() - offset);
    node->value_stored_ = true;
  }

  // Gives |node| the text |raw| itself as its value.
  void SetRawValue(TXmlNode* node, std::string_view raw) {
    node->count_or_offset_ = static_cast<uint32_t>(raw.data() - text_.data());
    node->span_or_length_ = static_cast<uint32_t>(raw.size());
  }

  // Counts the node made last as an inner node of |parent|.
  static void Append(TXmlNode* parent) { ++parent->count_or_offset_; }

  // Closes the innermost open element: its subtree ends with the last node.
  void CloseElement() {
    TXmlNode* element = &document_->At(open_.back());
    element->span_or_length_ = document_->node_count_ - element->index_;
    open_.pop_back();
  }

  TXmlNode* OpenElement() { return &document_->At(open_.back()); }

  // Content outside the root element makes no nodes.
  bool InElement() const { return !open_.empty(); }

  void AppendToOpen(TXmlNodeKind kind, std::string_view raw, bool crlf) {
    TXmlNode* parent = OpenElement();
    SetValue(NewNode(kind), raw, crlf);
    Append(parent);
  }

  void ReadMarkup() {
    if (At(pos_, "<!--")) {
      std::string_view content = ReadDelimited(pos_ + 4, "-->");
      if (InElement()) AppendToOpen(TXmlNodeKind::kComment, content, true);
    } else if (At(pos_, "<![CDATA[")) {
      std::string_view content = ReadDelimited(pos_ + 9, "]]>");
      if (InElement()) {
        TXmlNode* parent = OpenElement();
        SetRawValue(NewNode(TXmlNodeKind::kCData), content);  // As written.
        Append(parent);
      }
    } else if (At(pos_, "<?")) {
      std::string_view content = ReadDelimited(pos_ + 2, "?>");
      if (InElement()) AppendToOpen(TXmlNodeKind::kPI, content, true);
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
    CloseElement();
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
      AppendToOpen(TXmlNodeKind::kWhiteSpace, data, true);
      return;
    }
    size_t trail = data.size();
    while (IsWhiteSpace(data[trail - 1])) --trail;
    if (lead > 0) AppendToOpen(TXmlNodeKind::kWhiteSpace, data.substr(0, lead), true);
    AppendToOpen(TXmlNodeKind::kCharData, data.substr(lead, trail - lead), true);
    if (trail < data.size()) AppendToOpen(TXmlNodeKind::kWhiteSpace, data.substr(trail), true);
  }

  void ReadStartTag() {
    size_t pos = pos_ + 1;
    size_t name_end = pos;
    while (name_end < text_.size() && IsNameChar(text_[name_end])) ++name_end;
    if (InElement()) {
      Append(OpenElement());
    }
    TXmlNode* element = NewNamedNode(TXmlNodeKind::kElement, pos, name_end);
    if (document_->root_ == nullptr) document_->root_ = element;
    open_.push_back(element->index_);
    bool empty_element = ReadAttributes(name_end);
    if (empty_element) {
      CloseElement();
      done_ = !InElement();
    }
  }

  // Reads the rest of a start tag from |pos| into the open element. True
  // when the tag ends in "/>". A tag cut short by the end of the text or by
  // a "<" ends there and leaves the element open.
  bool ReadAttributes(size_t pos) {
    while (true) {
      size_t run = pos;
      pos = SkipWhiteSpace(pos);
      std::string_view space = text_.substr(run, pos - run);
      if (!space.empty() && space != " ") AppendToOpen(TXmlNodeKind::kWhiteSpace, space, true);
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
        pos = ReadAttribute(pos);
      } else {
        ++pos;  // A stray "/", "=" or quote is passed over.
      }
    }
    pos_ = pos;
    return false;
  }

  // Reads one attribute at |pos| into the open element; returns where it
  // ends. An attribute without "=" has the empty value; a value without
  // quotes runs to the next whitespace or end of the tag.
  size_t ReadAttribute(size_t pos) {
    size_t name_end = pos;
    while (name_end < text_.size() && IsNameChar(text_[name_end])) ++name_end;
    Append(OpenElement());
    TXmlNode* attribute = NewNamedNode(TXmlNodeKind::kAttribute, pos, name_end);
    size_t equals = SkipWhiteSpace(name_end);
    if (equals >= text_.size() || text_[equals] != '=') return name_end;
    size_t start = SkipWhiteSpace(equals + 1);
    if (start < text_.size() && (text_[start] == '"' || text_[start] == '\'')) {
      size_t close = text_.find(text_[start], start + 1);
      if (close == std::string_view::npos) close = text_.size();
      SetValue(attribute, text_.substr(start + 1, close - start - 1), false);
      return close < text_.size() ? close + 1 : close;
    }
    size_t end = start;
    while (end < text_.size() && !IsWhiteSpace(text_[end]) && text_[end] != '>' &&
           text_[end] != '<' && !At(end, "/>")) {
      ++end;
    }
    SetValue(attribute, text_.substr(start, end - start), false);
    return end;
  }

  std::string_view text_;
  TNativeXml* document_;
  size_t pos_ = 0;
  bool done_ = false;           // The root element has been closed.
  std::vector<uint32_t> open_;  // The open elements' indexes, innermost last.
};

}  // namespace native_xml_internal

// ---- Nodes -----------------------------------------------------------------

const TXmlNode* TXmlNodes::Iterator::operator*() const { return &document_->At(index_); }

TXmlNodes::Iterator& TXmlNodes::Iterator::operator++() {
  index_ += document_->At(index_).Span();
  return *this;
}

const TXmlNode* TXmlNodes::operator[](size_t i) const {
  Iterator it = begin();
  while (i-- > 0) ++it;
  return *it;
}

std::string_view TXmlNode::Name() const {
  // The fixed words, in the order of the kinds; elements and attributes
  // have their own names.
  static constexpr std::string_view kWords[] = {"", "", "CharData", "WhiteSpace",
                                                "Comment", "CData", "PI"};
  if (kind_ == TXmlNodeKind::kElement || kind_ == TXmlNodeKind::kAttribute) {
    return std::string_view(document_->text_).substr(name_offset_, name_length_);
  }
  return kWords[static_cast<size_t>(kind_)];
}

std::string_view TXmlNode::Value() const {
  if (kind_ == TXmlNodeKind::kElement) {
    for (const TXmlNode* node : Nodes()) {
      if (node->kind_ == TXmlNodeKind::kCharData || node->kind_ == TXmlNodeKind::kCData) {
        return node->Value();
      }
    }
    return std::string_view();
  }
  const std::string& store = value_stored_ ? document_->stored_ : document_->text_;
  return std::string_view(store).substr(count_or_offset_, span_or_length_);
}

TXmlNodes TXmlNode::Nodes() const {
  if (kind_ != TXmlNodeKind::kElement) return TXmlNodes(document_, index_ + 1, index_ + 1, 0);
  return TXmlNodes(document_, index_ + 1, index_ + span_or_length_, count_or_offset_);
}

// ---- Documents -------------------------------------------------------------

void TNativeXml::Clear() {
  root_ = nullptr;
  node_count_ = 0;
  chunks_.clear();
  text_.clear();
  text_.shrink_to_fit();
  stored_.clear();
  stored_.shrink_to_fit();
}

void TNativeXml::LoadFromBuffer(const void* data, size_t size) {
  Clear();
  text_ = DecodeDocument(static_cast<const uint8_t*>(data), size);
  Parse();
}

void TNativeXml::Parse() {
  if (text_.size() > kMaxXmlText) text_.resize(kMaxXmlText);
  native_xml_internal::Parser(text_, this).Run();
}

bool TNativeXml::LoadFromFile(const std::string& path) {
  Clear();
  platform::File file;
  if (!OpenForReading(&file, path)) return false;
  TBuffer buffer;
  if (!ReadWholeFile(&file, &buffer)) Fatal("error reading " + path);
  file.Close();
  text_ = DecodeDocument(buffer.data(), buffer.size());
  buffer.Release();  // Parsing needs only the decoded text.
  Parse();
  return true;
}
