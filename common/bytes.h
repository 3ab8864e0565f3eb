// bytes.h: little-endian values in the file formats of both programs.
#ifndef COMMON_BYTES_H_
#define COMMON_BYTES_H_

#include <cstdint>

// The unsigned 16-bit value stored little-endian at |p|.
inline uint16_t LoadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | static_cast<unsigned>(p[1]) << 8);
}

// The unsigned 32-bit value stored little-endian at |p|.
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The signed 32-bit value stored little-endian, in two's complement, at |p|.
inline int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }

#endif  // COMMON_BYTES_H_
