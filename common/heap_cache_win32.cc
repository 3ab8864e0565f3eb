// heap_cache_win32.cc: malloc and free of the Windows build, which keep
// freed large blocks for the next allocation of their size.
//
// The system heap takes a block of 508 KiB or more straight from virtual
// memory and gives it back when it is freed, so that every file buffer of
// that size costs fresh, zero-filled pages, a page fault for each of them,
// and on its release a flush of every processor's address cache (under wine
// an mmap and a munmap each time). A run allocates and frees such buffers
// for file after file, on several threads at once. Freed blocks of up to
// 32 MiB are therefore held here, up to kHeldBytes in all, and handed out
// again to allocations that fit them, as the POSIX build's heap holds them
// (PrepareProcess there).
//
// The build links every program with -Wl,--wrap for malloc, free and
// realloc, so that the calls of the programs, of the C++ library and of
// zlib come here; the C library's own calls inside its DLL do not, and need
// not: a block held here is an ordinary block of its heap, and any block
// of its heap may be freed here.
#include <windows.h>

#include <malloc.h>

#include <cstddef>

extern "C" {
void* __real_malloc(size_t size);
void __real_free(void* block);
void* __real_realloc(void* block, size_t size);
void* __wrap_malloc(size_t size);
void __wrap_free(void* block);
void* __wrap_realloc(void* block, size_t size);
}

namespace {

// Blocks below this size the heap keeps and reuses on its own.
constexpr size_t kSmallest = 256u << 10;
constexpr size_t kLargest = 32u << 20;
constexpr size_t kHeldBytes = 64u << 20;
constexpr int kHeldBlocks = 64;

// A held block serves an allocation of at least half its size, so that no
// allocation ties up much more memory than it asked for.
constexpr size_t kMostWaste = 2;

struct HeldBlock {
  void* block;
  size_t size;  // As _msize tells it.
};

// Statically initialised, without constructors: malloc is called before
// any constructor of the program runs.
SRWLOCK lock = SRWLOCK_INIT;
HeldBlock held[kHeldBlocks];
int held_count = 0;
size_t held_bytes = 0;

bool Holdable(size_t size) { return size >= kSmallest && size <= kLargest; }

// The held block that fits |size| most closely, taken out; null when none
// does.
void* TakeHeld(size_t size) {
  void* taken = nullptr;
  ::AcquireSRWLockExclusive(&lock);
  int best = -1;
  for (int i = 0; i < held_count; ++i) {
    if (held[i].size >= size && held[i].size / kMostWaste <= size &&
        (best < 0 || held[i].size < held[best].size)) {
      best = i;
    }
  }
  if (best >= 0) {
    taken = held[best].block;
    held_bytes -= held[best].size;
    held[best] = held[--held_count];
  }
  ::ReleaseSRWLockExclusive(&lock);
  return taken;
}

// True when |block| of |size| bytes is held for later.
bool Hold(void* block, size_t size) {
  bool kept = false;
  ::AcquireSRWLockExclusive(&lock);
  if (held_count < kHeldBlocks && held_bytes + size <= kHeldBytes) {
    held[held_count++] = {block, size};
    held_bytes += size;
    kept = true;
  }
  ::ReleaseSRWLockExclusive(&lock);
  return kept;
}

}  // namespace

void* __wrap_malloc(size_t size) {
  if (Holdable(size)) {
    if (void* block = TakeHeld(size)) return block;
  }
  return __real_malloc(size);
}

void __wrap_free(void* block) {
  if (block == nullptr) return;
  size_t size = _msize(block);
  if (size != static_cast<size_t>(-1) && Holdable(size) && Hold(block, size)) return;
  __real_free(block);
}

// A block handed out again is an ordinary block of the heap, which the
// heap's own realloc grows or shrinks.
void* __wrap_realloc(void* block, size_t size) { return __real_realloc(block, size); }
