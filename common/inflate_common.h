// inflate_common.h: the part of InflateToSize that both backends share.
#ifndef COMMON_INFLATE_COMMON_H_
#define COMMON_INFLATE_COMMON_H_

#include <cstddef>
#include <cstdint>

#include "common/buffer.h"

namespace inflate_internal {

// Deflate cannot expand input by more than about 1032 to 1, so a stream of
// |input_size| bytes that claims more output can be refused before its
// output buffer is allocated: a damaged size field then costs nothing.
inline bool CannotReach(uint64_t input_size, uint64_t expected_size) {
  const uint64_t kMaxRatio = 1032;
  if (input_size > (UINT64_MAX - kMaxRatio) / kMaxRatio) return false;
  return expected_size > input_size * kMaxRatio + kMaxRatio;
}

// Hands the inflated |work| buffer to |output|: when it starts at 0 and
// fills all of |output| the two are swapped, so that nothing is copied.
inline void Deliver(TBuffer* work, TBuffer* output, size_t output_offset) {
  if (output_offset == 0 && output->size() <= work->size()) {
    output->Swap(*work);
    return;
  }
  const uint8_t* from = work->data();
  uint8_t* to = output->data() + output_offset;
  for (size_t i = 0; i < work->size(); ++i) to[i] = from[i];
}

}  // namespace inflate_internal

#endif  // COMMON_INFLATE_COMMON_H_
