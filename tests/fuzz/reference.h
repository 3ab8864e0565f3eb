// reference.h: independent, deliberately plain versions of what the fuzz
// targets check the project's readers against.
//
// Each is written from the file formats' rules, not from the project's code,
// and favours obviousness over speed: a disagreement between the two is a
// fault in one of them, and the target reports it.
#ifndef TESTS_FUZZ_REFERENCE_H_
#define TESTS_FUZZ_REFERENCE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

uint32_t LoadU32(const uint8_t* p);

// The name hash: h = h * 131 + (signed byte), modulo 2^32.
uint32_t Hash(std::string_view text);

// The hashed part of a name-file line (the speech-prefix rule).
std::string_view HashedText(std::string_view line);

// The lines of a name file: split at LF, a CR before LF is the line end,
// any other CR is dropped, 0x1A ends the text, a last line needs no LF.
std::vector<std::string> NameFileLines(std::string_view text);

// Name hash to the path name of the last line that has it.
std::map<uint32_t, std::string> NameMap(const std::vector<std::string>& lines);

// "%08X".
std::string HexKey(uint32_t value);

// False for an output name that is absolute (leading "/" or "\") or has a
// ".." segment between "/" and "\" separators, read up to its first NUL.
bool IsSafeOutputName(std::string_view name);

// Inflates |size| bytes as one zlib stream with zlib's own inflate, in
// small steps so that a claimed length costs nothing before it is produced.
// True when the stream ends, check value included, after exactly
// |expected| bytes; bytes after the stream's end are ignored.
bool Inflate(const uint8_t* data, size_t size, uint64_t expected, std::string* out);

// Inflates |size| bytes of raw deflate data (no zlib header or check
// value) with zlib; true when the data ends properly within |limit| bytes.
bool InflateRaw(const uint8_t* data, size_t size, size_t limit, std::string* out);

// Every string that the script scan harvests from |data|, in file order,
// by trying each offset exactly as the record rules say.
std::vector<std::string> ScriptStrings(const uint8_t* data, size_t size);

bool IsNameCharacter(uint8_t c);

// Compares as the candidate list orders: A-Z folded to a-z, other bytes by
// unsigned value, a prefix first.
int CompareFolded(std::string_view a, std::string_view b);

}  // namespace reference

#endif  // TESTS_FUZZ_REFERENCE_H_
