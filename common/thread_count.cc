// thread_count.cc: ThreadCount, from the environment or the core count.
#include "common/thread_count.h"

#include <cstdlib>
#include <string_view>
#include <thread>

unsigned ParseThreadCount(std::string_view value) {
  if (value.empty()) return 0;
  unsigned count = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    // Saturates, so that a long run of digits cannot wrap to a small count.
    if (count < kMaxThreads) count = count * 10 + static_cast<unsigned>(c - '0');
  }
  if (count == 0) return 0;
  return count < kMaxThreads ? count : kMaxThreads;
}

unsigned ThreadCount(const char* variable) {
  const char* value = std::getenv(variable);
  unsigned asked = value != nullptr ? ParseThreadCount(value) : 0;
  if (asked != 0) return asked;
  unsigned cores = std::thread::hardware_concurrency();
  if (cores == 0) return 1;
  return cores < kMaxThreads ? cores : kMaxThreads;
}
