/*
 * Runs WriteBehind against real files in a temporary directory and a captured console, comparing
 * the printed text with the order in which the entries were made. The first test repeats one run
 * of twenty entries under several thread counts and limits, so one expected text must fit them
 * all. The second follows a line held behind a large write. File contents are read back once the
 * writes are known to be done.
 */
#include "extractor/write_behind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/buffer.h"
#include "common/platform.h"
#include "tests/test_util.h"

namespace packrift {
namespace {

// Empty text, as in entry 0, skips the copy, since memcpy needs valid pointers even for zero
// bytes.
TBuffer BufferOf(const std::string& text) {
  TBuffer buffer;
  EXPECT_TRUE(buffer.ResizeDiscarding(text.size()));
  if (!text.empty()) std::memcpy(buffer.data(), text.data(), text.size());
  return buffer;
}

// "f" and the number: the files and lines of the cases. Appended, which
// GCC's -Wrestrict does not misread as "f" + std::to_string(i) is.
std::string FileName(int i) {
  std::string name("f");
  name += std::to_string(i);
  return name;
}

std::unique_ptr<platform::File> NewFile(const std::string& path) {
  auto file = std::make_unique<platform::File>();
  EXPECT_TRUE(file->CreateNew(path, platform::OutputAccess::kReadWrite));
  return file;
}

// Each case: writers, the limits; entries 0..19 write "f<i>" with i bytes,
// entry 7 into a file open for reading only, which refuses the write;
// entries 15 and 16 were written by another thread, 15 failing.
TEST(WriteBehind, LinesInEntryOrderWithTheWriteErrorInItsPlace) {
  // The last case makes Write block: at most two writes may be pending, and entries 11 to 19,
  // where handed over, exceed 10 bytes alone, so each waits until nothing is pending.
  struct Case {
    unsigned threads;
    int max_writes;
    uint64_t max_bytes;
  } cases[] = {{0, 64, 1 << 20}, {1, 64, 1 << 20}, {3, 64, 1 << 20}, {3, 2, 10}};
  for (const Case& c : cases) {
    test::ScopedTempDir dir;
    test::CapturedConsole console;
    test::WriteFile("readonly", "");
    std::string expected;
    {
      // The inner scope ends before the console is compared, because the destructor prints what is
      // still held.
      WriteBehind behind(c.threads, c.max_writes, c.max_bytes);
      for (int i = 0; i < 20; ++i) {
        std::string name = FileName(i);
        std::string line("  ");
        line += name;
        behind.Line(line);
        expected += line + "\n";
        if (i == 7) {
          auto file = std::make_unique<platform::File>();
          ASSERT_TRUE(file->OpenForReading("readonly"));
          // One byte is needed here: WriteAndClose skips the write of an empty buffer, which would
          // then not be refused.
          behind.Write(std::move(file), BufferOf("x"), "readonly");
          expected += "    write error\n";
        } else if (i == 15) {
          behind.Done(false, 0, name, "No space left on device");
          expected += "    write error\n";
        } else if (i == 16) {
          test::WriteFile(name, std::string(i, 'a' + i % 26));
          behind.Done(true, i, name, std::string());
        } else {
          behind.Write(NewFile(name), BufferOf(std::string(i, 'a' + i % 26)), name);
        }
        // Entry 12 has not ended yet, so Drain waits for its write but does not retire the entry.
        if (i == 12) behind.Drain();
        if (i % 5 == 0) {
          behind.Line("    a note", /*failure=*/true);
          expected += "    a note\n";
        }
        behind.EndEntry();
      }
    }
    EXPECT_EQ(expected, console.Text()) << c.threads << " threads";
    for (int i = 0; i < 20; ++i) {
      // Neither f7 nor f15 was ever created.
      if (i == 7 || i == 15) continue;
      EXPECT_EQ(std::string(i, 'a' + i % 26), test::ReadFile(FileName(i)));
    }
  }
}

TEST(WriteBehind, AnEntryWithoutWritesWaitsForTheOnesBefore) {
  test::ScopedTempDir dir;
  test::CapturedConsole console;
  {
    WriteBehind behind(2, 64, 1 << 20);
    behind.Line("first");
    behind.Write(NewFile("a"), BufferOf(std::string(1 << 20, 'a')), "a");
    behind.EndEntry();
    behind.Line("second");
    behind.EndEntry();
    behind.Drain();
    EXPECT_EQ("first\nsecond\n", console.Text());
    EXPECT_EQ(std::string(1 << 20, 'a'), test::ReadFile("a"));
    // Drain left only a fresh entry without writes, so this line prints at once and needs no
    // EndEntry.
    behind.Line("third");
  }
  EXPECT_EQ("first\nsecond\nthird\n", console.Text());
}

}  // namespace
}  // namespace packrift
