// console_test.cc: the line end and buffering of WriteLine.
#include "common/console.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

// Fatal on another thread while the printing thread goes on printing: one
// line on standard error, the fatal exit code, and (under ThreadSanitizer)
// no race on the console buffer.
TEST(ConsoleDeathTest, FatalFromAnotherThreadWhileLinesArePrinted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string sink;
        SetConsoleSink(&sink);
        std::thread failing([] { Fatal("failed on a worker"); });
        failing.detach();
        while (true) WriteLine("a line of the run");
      },
      testing::ExitedWithCode(kFatalExitCode), "error: failed on a worker");
}

}  // namespace

namespace {

TEST(Console, QuietKeepsWhatHasAFailureOrWarningBelowIt) {
  std::string sink;
  SetConsoleSink(&sink);
  SetQuietConsole(true);
  WriteLine("a.vt7a");
  WriteLine("  00000001 fine.txt");
  WriteLine("  00000002 bad.txt");
  WriteFailureLine("    write error");
  WriteLine("  00000003 also-bad.txt");
  WriteFailureLine("    write error");
  WriteLine("  00000004 fine.txt");
  WriteLine("b.vt7a");
  WriteLine("  archive is empty");
  WriteLine("c.tex");
  WriteWarningLine(" warning: processing 1 bytes of image data, expected 2");
  WriteFailureLine("  read error");
  WriteDataLine("harvested/name.xml");
  WriteLine("d.vt7a");
  WriteFailureLine("No matches for \"e\"");
  FlushConsole();
  SetQuietConsole(false);
  SetConsoleSink(nullptr);
  std::string eol(platform::kLineEnd);
  EXPECT_EQ("a.vt7a" + eol + "  00000002 bad.txt" + eol + "    write error" + eol +
                "  00000003 also-bad.txt" + eol + "    write error" + eol + "c.tex" + eol +
                " warning: processing 1 bytes of image data, expected 2" + eol + "  read error" +
                eol + "harvested/name.xml" + eol + "No matches for \"e\"" + eol,
            sink);
}

}  // namespace
