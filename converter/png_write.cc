// png_write.cc: EncodePNG through stb's PNG writer.
#include "converter/png_write.h"

#include <cstring>
#include <limits>

#include <stb_image_write.h>

namespace glazemill {

bool EncodePNG(const uint8_t* rgba, int32_t width, int32_t height, TBuffer* png) {
  // The writer counts bytes in int, the filtered rows included (one byte
  // more per row).
  constexpr uint64_t kLimit = std::numeric_limits<int>::max();
  // Every row is filtered by its difference to the row above ("up"): the
  // writer's own choice per row tries all five filters, which costs a
  // third of a PNG's time for files some 8% smaller. Set once, before any
  // image is encoded: the first call sets it, later ones wait for that.
  static const bool kUpFilter = [] {
    stbi_write_force_png_filter = 2;
    return true;
  }();
  (void)kUpFilter;
  if (width < 1 || height < 1) return false;
  uint64_t row = static_cast<uint64_t>(width) * 4 + 1;
  if (row * static_cast<uint64_t>(height) > kLimit) return false;
  // The writer hands over the whole file in one call.
  struct Sink {
    TBuffer* png;
    bool held = false;
  } sink{png};
  auto take = [](void* context, void* data, int size) {
    auto* to = static_cast<Sink*>(context);
    to->held = to->png->ResizeDiscarding(static_cast<size_t>(size));
    if (to->held) std::memcpy(to->png->data(), data, static_cast<size_t>(size));
  };
  return stbi_write_png_to_func(take, &sink, width, height, 4, rgba, width * 4) != 0 && sink.held;
}

}  // namespace glazemill
