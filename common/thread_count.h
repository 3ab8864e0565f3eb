// thread_count.h: how many threads a run uses.
#ifndef COMMON_THREAD_COUNT_H_
#define COMMON_THREAD_COUNT_H_

#include <string_view>

// More threads than this gain nothing: the calling thread, which prints and
// writes in order, is then the bottleneck.
constexpr unsigned kMaxThreads = 16;

// The number of threads a run may use, the calling thread included: the
// value of the environment variable |variable| when it holds a decimal
// number from 1 up (larger ones are taken as kMaxThreads); otherwise, when
// it is unset or holds anything else, the machine's core count, at most
// kMaxThreads, or 1 when that cannot be told.
unsigned ThreadCount(const char* variable);

// The count that the text |value| of the variable asks for, or 0 when it
// asks for none (not a decimal number from 1 up). Exposed for tests.
unsigned ParseThreadCount(std::string_view value);

#endif  // COMMON_THREAD_COUNT_H_
