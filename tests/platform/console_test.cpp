#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/recording_console.h"

namespace tarvo {
namespace {

using test::RecordingConsole;

TEST(ConsolePrint, FormatsShortAndLongTexts) {
  RecordingConsole console;
  ConsolePrint(console, "main 01a %s \n", "abc");
  EXPECT_EQ(console.output, "main 01a abc \n");

  const std::string longText(5000, 'q');
  console.output.clear();
  ConsolePrint(console, "DecodeCommandlineText %d %s\n", 5000, longText.c_str());
  EXPECT_EQ(console.output, "DecodeCommandlineText 5000 " + longText + "\n");
}

TEST(ConsoleWrite, WritesHighBytesUnchanged) {
  RecordingConsole console;
  ConsoleWrite(console, "\x81\xa1  \x83\x70");
  EXPECT_EQ(console.output, "\x81\xa1  \x83\x70");
}

}  // namespace
}  // namespace tarvo
