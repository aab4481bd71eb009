/*
 * Checks how terminal control bytes are turned into visible text, a backslash, an x and two hex
 * digits, while other bytes pass as they are. Escaped joins the pieces that WriteEscapingControls
 * hands to its callback, and the tests compare the result first with fixed samples and then with
 * the rule rebuilt for byte values 1 to 255.
 */
#include "platform/linux/control_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tarvo {
namespace {

void Collect(void* context, const char* bytes, size_t count) {
  // Appends rather than assigns, since the output may arrive in several pieces.
  static_cast<std::string*>(context)->append(bytes, count);
}

std::string Escaped(const std::string& bytes) {
  std::string out;
  WriteEscapingControls(bytes.data(), bytes.size(), Collect, &out);
  return out;
}

std::string Hex(int byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  return text;
}

TEST(WriteEscapingControls, ShowsTerminalControlsAsText) {
  const struct {
    const char* name;
    // Literals such as "\xc2\x9b" "31m" are split because a hex escape would otherwise swallow the
    // digits after it.
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"WindowTitle", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"ClearScreen", "a\x1b[2Jb", "a\\x1b[2Jb"},
      {"ClipboardWrite", "\x1b]52;c;ZWNobw==\x1b\\", "\\x1b]52;c;ZWNobw==\\x1b\\"},
      {"CarriageReturnTabBackspace", "ok\r\t\b", "ok\\x0d\\x09\\x08"},
      {"LineFeedStays", "a\nb\n", "a\nb\n"},
      {"Delete", "a\x7f", "a\\x7f"},
      {"C1ControlInUtf8", "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
      {"FirstAndLastC1", "\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
      {"C2BeforeAPrintableCharacter", "\xc2\xa9 2026", "\xc2\xa9 2026"},
      {"C2AtTheEnd", "ab\xc2", "ab\xc2"},
      {"LoneHighBytesStay", "\x9b\x80\xff", "\x9b\x80\xff"},
      {"Utf8Text", "caf\xc3\xa9 \xe6\xbc\xa2", "caf\xc3\xa9 \xe6\xbc\xa2"},
      {"Cp932Text", "\x83\x70\x83\x89\x81\x5c", "\x83\x70\x83\x89\x81\x5c"},
      {"C2TwiceThenC1", "\xc2\xc2\x85", "\xc2\\xc2\\x85"},
      {"Empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.bytes), c.shown) << c.name;
}

// The rule, byte by byte: below 20h but the line feed, and 7Fh; C2h followed
// by 80h to 9Fh.
TEST(WriteEscapingControls, EscapesExactlyTheControls) {
  for (int b = 1; b <= 0xFF; ++b) {
    const std::string one(1, static_cast<char>(b));
    const bool control = (b < 0x20 && b != 0x0A) || b == 0x7F;
    EXPECT_EQ(Escaped(one), control ? Hex(b) : one) << "byte " << b;
    const std::string pair = "\xc2" + one;
    const bool c1 = b >= 0x80 && b <= 0x9F;
    // A C2h not followed by a C1 byte passes, and the next byte is judged alone: C2 1B gives the
    // raw C2h and \x1b, while C2 9B gives \xc2\x9b.
    EXPECT_EQ(Escaped(pair), c1 ? Hex(0xC2) + Hex(b) : "\xc2" + Escaped(one)) << "C2 then " << b;
  }
}

}  // namespace
}  // namespace tarvo
