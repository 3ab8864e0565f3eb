// buffer.h: TBuffer, the byte array in which both programs hold file data.
#ifndef COMMON_BUFFER_H_
#define COMMON_BUFFER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

// A growable byte array whose new bytes are left uninitialised: file data is
// read or inflated straight into it, so clearing it first would be wasted.
// It never throws; an allocation that fails leaves it unchanged. Its memory
// comes from malloc, not operator new: the program's new-handler ends the
// run on any failed operator new, the nothrow forms included, while a buffer
// that cannot be had is a failure that the callers report and survive.
class TBuffer {
 public:
  TBuffer() = default;
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;
  TBuffer(TBuffer&&) noexcept = default;
  TBuffer& operator=(TBuffer&&) noexcept = default;

  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }

  // Makes the buffer |size| bytes long, keeping the bytes it had up to that
  // length. False when the memory cannot be had; the buffer is then as it was.
  bool Resize(size_t size) {
    if (size > capacity_) {
      Bytes grown(Allocate(size));
      if (!grown) return false;
      if (size_ > 0) std::copy(data_.get(), data_.get() + size_, grown.get());
      data_ = std::move(grown);
      capacity_ = size;
    }
    size_ = size;
    return true;
  }

  // Like Resize, but the old contents need not survive, so a larger buffer is
  // allocated without copying them.
  bool ResizeDiscarding(size_t size) {
    if (size > capacity_) {
      Bytes fresh(Allocate(size));
      if (!fresh) return false;
      data_ = std::move(fresh);
      capacity_ = size;
    }
    size_ = size;
    return true;
  }

  // Makes the buffer |size| bytes long, |size| at most its length: never
  // allocates.
  void Shorten(size_t size) { size_ = std::min(size, size_); }

  void Swap(TBuffer& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  void Release() {
    data_.reset();
    size_ = 0;
    capacity_ = 0;
  }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  using Bytes = std::unique_ptr<uint8_t[], Free>;

  static uint8_t* Allocate(size_t size) { return static_cast<uint8_t*>(std::malloc(size)); }

  Bytes data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

#endif  // COMMON_BUFFER_H_
