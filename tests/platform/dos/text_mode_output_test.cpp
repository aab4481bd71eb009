// Console bytes in DOS text mode: a line feed becomes CR LF.
#include "platform/dos/text_mode_output.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo {
namespace {

void Append(void* context, const char* bytes, size_t count) { static_cast<std::string*>(context)->append(bytes, count); }

std::string InTextMode(const std::string& bytes) {
  std::string out;
  WriteInTextMode(bytes.data(), bytes.size(), Append, &out);
  return out;
}

TEST(WriteInTextModeTest, EachLineFeedBecomesCarriageReturnAndLineFeed) {
  EXPECT_EQ(InTextMode("main 02 \n"), "main 02 \r\n");
  EXPECT_EQ(InTextMode("\n\nx\n"), "\r\n\r\nx\r\n");
  EXPECT_EQ(InTextMode("no line feed"), "no line feed");
  EXPECT_EQ(InTextMode(""), "");
}

// A carriage return already there stays, as a C runtime's text mode keeps it.
TEST(WriteInTextModeTest, OtherBytesPassUnchanged) {
  EXPECT_EQ(InTextMode("a\r\nb"), "a\r\r\nb");
  // "ファイル" in code page 932, then a zero byte and the top byte values.
  const std::string cp932("\x83\x74\x83\x40\x83\x43\x83\x8b", 8);
  EXPECT_EQ(InTextMode(cp932 + "\n"), cp932 + "\r\n");
  const std::string odd("\x00\x0d\x1a\xff", 4);
  EXPECT_EQ(InTextMode(odd), odd);
}

}  // namespace
}  // namespace tarvo
