// console_test.cc: the line end and buffering of WriteLine.
#include "common/console.h"

#include <gtest/gtest.h>

#include <string>

#include "common/platform.h"

namespace {

TEST(Console, EveryLineEndsInThePlatformLineEnd) {
  std::string sink;
  SetConsoleSink(&sink);
  WriteLine("first");
  WriteLine("");
  WriteLine("third");
  FlushConsole();
  SetConsoleSink(nullptr);
  std::string eol(platform::kLineEnd);
  EXPECT_EQ("first" + eol + eol + "third" + eol, sink);
}

TEST(Console, LinesWaitInTheBufferUntilFlushed) {
  // Outside a terminal lines are written in blocks, not one by one.
  std::string sink;
  SetConsoleSink(&sink);
  WriteLine("waiting");
  EXPECT_EQ("", sink);
  FlushConsole();
  EXPECT_EQ("waiting" + std::string(platform::kLineEnd), sink);
  SetConsoleSink(nullptr);
}

}  // namespace
