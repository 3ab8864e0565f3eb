// reference.cc: the plain versions the fuzz targets compare against.
#include "tests/fuzz/reference.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace reference {

// Built byte by byte, so |p| needs no alignment and the host's byte order does not matter; the
// caller must have four readable bytes. 01 02 00 00 gives 0x0201, 513.
uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t Hash(std::string_view text) {
  uint32_t h = 0;
  for (char c : text) {
    int b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as negative whether or not the platform's char is signed: 0xFF adds
    // -1, which wraps modulo 2^32.
    int s = b >= 0x80 ? b - 256 : b;
    h = h * 131u + static_cast<uint32_t>(s);
  }
  return h;
}

std::string_view HashedText(std::string_view line) {
  const std::string_view prefix = "audio/speech/";
  if (line.substr(0, prefix.size()) != prefix) return line;
  size_t extension = 0;
  // The last dot wins, so "audio/speech/a.b.ogg" gives "a.b". A '/' does not stop the search. The
  // prefix holds no dot, so the extension cannot reach into it and the length below cannot
  // underflow.
  for (size_t i = line.size(); i > 0; --i) {
    char c = line[i - 1];
    if (c == '.') {
      extension = line.size() - (i - 1);
      break;
    }
    if (c == '\\' || c == ':') break;
  }
  return line.substr(prefix.size(), line.size() - prefix.size() - extension);
}

std::vector<std::string> NameFileLines(std::string_view text) {
  size_t eof = text.find('\x1A');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string> lines;
  std::string line;
  // Tells a last line without a newline from no line at all: "a\n" gives one line, while a lone
  // "\r" at the end still gives an empty one.
  bool open = false;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      open = true;
      if (c != '\r') line.push_back(c);
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

std::map<uint32_t, std::string> NameMap(const std::vector<std::string>& lines) {
  std::map<uint32_t, std::string> map;
  // Assignment, not insert: of several lines with the same hash the last one stays.
  for (const std::string& line : lines) map[Hash(HashedText(line))] = line;
  return map;
}

std::string HexKey(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%08X", value);
  return text;
}

bool IsSafeOutputName(std::string_view name) {
  // Judged as the system reads it: up to its first NUL.
  name = name.substr(0, name.find('\0'));
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
  std::string segment;
  // The extra step at i == name.size() closes the last segment, so "a/.." is refused too, while
  // "a..b" passes.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (segment == "..") return false;
      segment.clear();
    } else {
      segment.push_back(name[i]);
    }
  }
  return true;
}

namespace {

// Runs zlib's inflate over all of |data| in small output steps, stopping
// once more than |limit| bytes came out; the final status.
int RunInflate(z_stream* stream, const uint8_t* data, size_t size, uint64_t limit,
               std::string* out) {
  stream->next_in = const_cast<Bytef*>(data);
  stream->avail_in = static_cast<uInt>(size);
  unsigned char chunk[4096];
  int result = Z_OK;
  while (result == Z_OK) {
    stream->next_out = chunk;
    stream->avail_out = sizeof(chunk);
    result = inflate(stream, Z_NO_FLUSH);
    out->append(reinterpret_cast<char*>(chunk), sizeof(chunk) - stream->avail_out);
    // |out| may exceed |limit| by up to one chunk, and the stream may end in that same step, so
    // callers must compare the size as well as the status.
    if (out->size() > limit) break;
    // No progress with all input used: the stream is cut off.
    if (result == Z_BUF_ERROR ||
        (result == Z_OK && stream->avail_in == 0 && stream->avail_out != 0)) {
      break;
    }
  }
  inflateEnd(stream);
  return result;
}

}  // namespace

bool InflateRaw(const uint8_t* data, size_t size, size_t limit, std::string* out) {
  out->clear();
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  // Negative window bits mean raw deflate: no zlib header and no check value, with a 32 KB window.
  if (inflateInit2(&stream, -15) != Z_OK) return false;
  return RunInflate(&stream, data, size, limit, out) == Z_STREAM_END && out->size() <= limit;
}

bool Inflate(const uint8_t* data, size_t size, uint64_t expected, std::string* out) {
  out->clear();
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  if (inflateInit(&stream) != Z_OK) return false;
  return RunInflate(&stream, data, size, expected, out) == Z_STREAM_END && out->size() == expected;
}

bool IsNameCharacter(uint8_t c) {
  if (c < 0x20 || c > 0x7E) return false;
  // strchr would also find the terminator for c == 0; the range test above has already refused it.
  return std::strchr("\"*/:<>?\\|", c) == nullptr;
}

std::vector<std::string> ScriptStrings(const uint8_t* data, size_t size) {
  std::vector<std::string> strings;
  size_t pos = 0;
  while (pos + 2 <= size) {
    size_t length = data[pos] | (data[pos + 1] << 8);
    // The length counts its own two bytes, so 4 is the least that leaves two bytes of text.
    if (length < 4 || pos + length > size) {
      // A refused record moves on by one byte only, as the next may start at any offset; an
      // accepted one is skipped whole.
      ++pos;
      continue;
    }
    bool good = true;
    for (size_t i = pos + 2; i <= pos + length - 2; ++i) {
      if (!IsNameCharacter(data[i])) {
        good = false;
        break;
      }
    }
    uint8_t last = data[pos + length - 1];
    if (!good || (last != 0 && !IsNameCharacter(last))) {
      ++pos;
      continue;
    }
    // A closing NUL is not part of the string: 05 00 'a' 'b' 00 gives "ab", 05 00 'a' 'b' 'c'
    // gives "abc".
    size_t count = last == 0 ? length - 3 : length - 2;
    strings.emplace_back(reinterpret_cast<const char*>(data + pos + 2), count);
    pos += length;
  }
  return strings;
}

int CompareFolded(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Folding goes to lower case, which decides the order too: '_' (0x5F) sorts before every
    // letter. Bytes outside A-Z compare as they are, unsigned.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace reference
