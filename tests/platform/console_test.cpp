/*
 * Checks console printing through a recording console that offers several views of what was
 * written: the plain output, the user's bytes alone, and a marked text in which each user part
 * stands in square brackets. The tests send a line through ConsolePrint or ConsoleWrite and
 * compare one of these views with the expected bytes. The marked view shows where program text
 * ends and an argument begins, which the plain output cannot tell.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/support/recording_console.h"

namespace tarvo {
namespace {

using test::RecordingConsole;

TEST(ConsolePrint, FormatsShortAndLongTexts) {
  RecordingConsole console;
  ConsolePrint(console, "main 01a %s \n", "abc");
  EXPECT_EQ(console.output, "main 01a abc \n");

  // 5000 characters in one argument, so a line buffer of a smaller fixed size would show up as a
  // cut text.
  const std::string longText(5000, 'q');
  console.output.clear();
  ConsolePrint(console, "DecodeCommandlineText %d %s\n", 5000, longText.c_str());
  EXPECT_EQ(console.output, "DecodeCommandlineText 5000 " + longText + "\n");
}

// The format and its numbers are the program's text; every %s argument is
// the user's bytes, whatever it holds.
TEST(ConsolePrint, WritesEachStringArgumentAsUserBytes) {
  const struct {
    const char* name;
    std::string output;
    std::string marked;
  } cases[] = {
      {"FileName",
       [] {
         RecordingConsole c;
         ConsolePrint(c, "Can't open %s \n", "caf\xc3\xa9.txt");
         return c.marked;
       }(),
       "Can't open [caf\xc3\xa9.txt] \n"},
      {"NumberIsProgramText",
       [] {
         RecordingConsole c;
         // The 26 stays outside the brackets, because the digits made from %d count as program
         // text.
         ConsolePrint(c, "DecodeCommandlineText %d %s\n", 26, "MATMSG:;;");
         return c.marked;
       }(),
       "DecodeCommandlineText 26 [MATMSG:;;]\n"},
      {"ConversionsInTheArgumentStayBytes",
       [] {
         RecordingConsole c;
         // The argument is not formatted a second time: its %% stays two percent signs, while %%
         // in a format gives one, as in the case below.
         ConsolePrint(c, "%s", "%d %s %%");
         return c.marked;
       }(),
       "[%d %s %%]"},
      {"TwoArgumentsAndAPercent",
       [] {
         RecordingConsole c;
         ConsolePrint(c, "%s=%s 100%%", "a", "\x1b[2J");
         return c.marked;
       }(),
       "[a]=[\x1b[2J] 100%"},
      {"EmptyArgument",
       [] {
         RecordingConsole c;
         ConsolePrint(c, "SaveImage 03 %s\n", "");
         return c.marked;
       }(),
       "SaveImage 03 []\n"},
      {"NullArgument",
       [] {
         RecordingConsole c;
         // Read through volatile, so the compiler cannot see the null.
         const char* volatile none = nullptr;
         ConsolePrint(c, "main 01a %s \n", none);
         return c.marked;
       }(),
       "main 01a [(null)] \n"},
      {"Numbers",
       [] {
         RecordingConsole c;
         // INT_MIN has no positive counterpart in an int, so a conversion that simply negates its
         // value would fail here.
         ConsolePrint(c, "%d %d %d %d", 0, -7, INT_MAX, INT_MIN);
         return c.marked;
       }(),
       "0 -7 2147483647 -2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.output, c.marked) << c.name;
}

TEST(ConsolePrint, APipeGetsTheBytesOfBothKindsUnchanged) {
  RecordingConsole console;
  ConsolePrint(console, "Can't open %s \n", "\x1b]0;title\x07\x83\x70");
  EXPECT_EQ(console.output, "Can't open \x1b]0;title\x07\x83\x70 \n");
  EXPECT_EQ(console.userBytes, "\x1b]0;title\x07\x83\x70");
}

TEST(ConsoleWrite, WritesHighBytesUnchanged) {
  RecordingConsole console;
  ConsoleWrite(console, "\x81\xa1  \x83\x70");
  EXPECT_EQ(console.output, "\x81\xa1  \x83\x70");
  // Text given to ConsoleWrite counts as the program's own, even when it holds high bytes.
  EXPECT_EQ(console.userBytes, "");
}

}  // namespace
}  // namespace tarvo
