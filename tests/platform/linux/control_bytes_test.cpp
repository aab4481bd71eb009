/*
 * Checks how bytes are made fit for a terminal that reads a given character set. Escaped runs
 * WriteEscapingControls for one set and joins the pieces it emits, and Hex builds the visible form
 * of a single byte. The tests move from fixed samples to each high byte alone and each two-byte
 * UTF-8 character, with the expected text rebuilt from the set's own rule. The last test covers
 * WriteOwnText, which takes the program's Shift_JIS text and, for a UTF-8 reader, converts it
 * instead of escaping it.
 */
#include "platform/linux/control_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tarvo {
namespace {

// The loops below run over this list, so a new character set is tested by them only once it is
// added here; Name needs a case for it as well.
constexpr CharacterSet AllCharacterSets[] = {CharacterSet::Ascii, CharacterSet::Utf8, CharacterSet::ShiftJis,
                                             CharacterSet::Iso8859};

void Collect(void* context, const char* bytes, size_t count) {
  static_cast<std::string*>(context)->append(bytes, count);
}

std::string Escaped(const std::string& bytes, CharacterSet charset) {
  std::string out;
  WriteEscapingControls(bytes.data(), bytes.size(), charset, Collect, &out);
  return out;
}

std::string Hex(int byte) {
  // The visible form takes four characters and a zero byte for values 0 to 255, the range the
  // callers keep to.
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  return text;
}

const char* Name(CharacterSet charset) {
  switch (charset) {
    case CharacterSet::Ascii:
      return "Ascii";
    case CharacterSet::Utf8:
      return "Utf8";
    case CharacterSet::ShiftJis:
      return "ShiftJis";
    case CharacterSet::Iso8859:
      return "Iso8859";
  }
  // Reached only for a value that none of the cases names.
  return "?";
}

// The 7-bit controls are controls in every character set.
TEST(WriteEscapingControls, ShowsSevenBitControlsAsTextInEveryCharacterSet) {
  const struct {
    const char* name;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"WindowTitle", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"ClearScreen", "a\x1b[2Jb", "a\\x1b[2Jb"},
      {"ClipboardWrite", "\x1b]52;c;ZWNobw==\x1b\\", "\\x1b]52;c;ZWNobw==\\x1b\\"},
      {"CarriageReturnTabBackspace", "ok\r\t\b", "ok\\x0d\\x09\\x08"},
      {"LineFeedStays", "a\nb\n", "a\nb\n"},
      {"Delete", "a\x7f", "a\\x7f"},
      {"Empty", "", ""},
  };
  for (const CharacterSet charset : AllCharacterSets) {
    for (const auto& c : cases) EXPECT_EQ(Escaped(c.bytes, charset), c.shown) << Name(charset) << " " << c.name;
  }
}

// A sequence that fails is not dropped whole: its bytes are judged again one by one. In UTF-8, E6
// BC 7A is a three-byte character cut short, so E6h and BCh are shown as hex and the z passes. In
// Shift_JIS, 9B 32 is a lead byte without a valid second byte, so only 9Bh is shown as hex.
TEST(WriteEscapingControls, ShowsWhatTheCharacterSetDoesNotMakeACharacter) {
  const struct {
    const char* name;
    // The same bytes change meaning with the set. C2 9B is one C1 control in UTF-8, so both bytes
    // are shown as hex; in Shift_JIS, C2h is a katakana character that passes and 9Bh is a lead
    // byte with nothing after it.
    CharacterSet charset;
    // Literals are split after some hex escapes, as in "\x9b" "2J", since the escape would
    // otherwise take the 2 as a further digit.
    std::string bytes;
    // Some UTF-8 rows have a well-shaped lead and continuation bytes and are still no characters:
    // E0 80 AF is overlong, ED A0 80 is a surrogate, and F4 90 80 80 lies past U+10FFFF. Looking
    // at the shape alone would let them pass.
    std::string shown;
  } cases[] = {
      // The C locale: every byte from 80h, as ls quotes it.
      {"AsciiEightBitCsi", CharacterSet::Ascii, "a\x9b" "2J\x9b" "1;31mX", "a\\x9b2J\\x9b1;31mX"},
      {"AsciiUtf8Text", CharacterSet::Ascii, "caf\xc3\xa9", "caf\\xc3\\xa9"},
      {"AsciiCp932Text", CharacterSet::Ascii, "\x83\x70\x81\x5c", "\\x83p\\x81\\"},
      // UTF-8: the C1 controls and what is not UTF-8.
      {"Utf8C1Control", CharacterSet::Utf8, "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
      {"Utf8FirstAndLastC1", CharacterSet::Utf8, "\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
      {"Utf8C2BeforeAPrintableCharacter", CharacterSet::Utf8, "\xc2\xa9 2026", "\xc2\xa9 2026"},
      {"Utf8Text", CharacterSet::Utf8, "caf\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80"},
      {"Utf8LastCodePoint", CharacterSet::Utf8, "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"Utf8EightBitCsi", CharacterSet::Utf8, "a\x9b" "2J", "a\\x9b2J"},
      {"Utf8LoneHighBytes", CharacterSet::Utf8, "\x80\xbf\xfe\xff", "\\x80\\xbf\\xfe\\xff"},
      {"Utf8CutAtTheEnd", CharacterSet::Utf8, "ab\xc2", "ab\\xc2"},
      {"Utf8CutThreeByteCharacter", CharacterSet::Utf8, "\xe6\xbcz", "\\xe6\\xbcz"},
      {"Utf8C2TwiceThenC1", CharacterSet::Utf8, "\xc2\xc2\x85", "\\xc2\\xc2\\x85"},
      {"Utf8OverlongSlash", CharacterSet::Utf8, "\xc0\xaf", "\\xc0\\xaf"},
      {"Utf8OverlongThreeBytes", CharacterSet::Utf8, "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"Utf8Surrogate", CharacterSet::Utf8, "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"Utf8PastTheLastCodePoint", CharacterSet::Utf8, "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      // F5h to F7h would lead four bytes past U+10FFFF: no lead at all.
      {"Utf8LeadBytesF5ToF7", CharacterSet::Utf8, "\xf5\x80\x80\x80\xf6\x8f\xbf\xbf\xf7\xbf\xbf\xbf",
       "\\xf5\\x80\\x80\\x80\\xf6\\x8f\\xbf\\xbf\\xf7\\xbf\\xbf\\xbf"},
      {"Utf8Cp932Text", CharacterSet::Utf8, "\x83\x70", "\\x83p"},
      // Shift_JIS: a double-byte character whole, whatever its second byte.
      {"ShiftJisText", CharacterSet::ShiftJis, "\x83\x70\x83\x89\x81\x5c\x9f\xfc", "\x83\x70\x83\x89\x81\x5c\x9f\xfc"},
      {"ShiftJisLeadBytesAtTheEdges", CharacterSet::ShiftJis, "\x81\x40\x9f\x7e\xe0\x80\xfc\xfc",
       "\x81\x40\x9f\x7e\xe0\x80\xfc\xfc"},
      {"ShiftJisLeadWithoutSecondByte", CharacterSet::ShiftJis, "\x9b" "2J", "\\x9b2J"},
      {"ShiftJisLeadBeforeAControl", CharacterSet::ShiftJis, "\x81\x1b[2J", "\\x81\\x1b[2J"},
      {"ShiftJisLeadBeforeDelete", CharacterSet::ShiftJis, "\x81\x7f", "\\x81\\x7f"},
      {"ShiftJisLeadAtTheEnd", CharacterSet::ShiftJis, "\x8a\xbf\x82", "\x8a\xbf\\x82"},
      {"ShiftJisUpperLeadAtTheEnd", CharacterSet::ShiftJis, "ab\xfc", "ab\\xfc"},
      {"ShiftJisHalfWidthKatakana", CharacterSet::ShiftJis, "\xb1\xdf\xa1", "\xb1\xdf\xa1"},
      {"ShiftJisNoCharacters", CharacterSet::ShiftJis, "\x80\xa0\xfd\xfe\xff", "\\x80\\xa0\\xfd\\xfe\\xff"},
      {"ShiftJisUtf8C1", CharacterSet::ShiftJis, "\xc2\x9b", "\xc2\\x9b"},
      // ISO 8859: 80h to 9Fh are the C1 controls, the rest are letters.
      {"Iso8859C1AndLetters", CharacterSet::Iso8859, "\x9b" "2J caf\xe9\xa0\xff", "\\x9b2J caf\xe9\xa0\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.bytes, c.charset), c.shown) << c.name;
}

// Every byte from 80h standing alone, rebuilt from each character set's rule.
TEST(WriteEscapingControls, EachEightBitByteAloneFollowsTheCharacterSet) {
  for (const CharacterSet charset : AllCharacterSets) {
    for (int b = 0x80; b <= 0xFF; ++b) {
      // Stays false for ASCII, which has no characters from 80h up, and for UTF-8, where a lone
      // high byte is either a lead without its rest or a continuation without its lead.
      bool shown = false;
      if (charset == CharacterSet::Iso8859) shown = b >= 0xA0;
      // A1h to DFh are the single-byte katakana. The lead bytes, 81h to 9Fh and E0h to FCh, need a
      // second byte and so are shown as hex when alone.
      if (charset == CharacterSet::ShiftJis) shown = b >= 0xA1 && b <= 0xDF;
      const std::string one(1, static_cast<char>(b));
      EXPECT_EQ(Escaped(one, charset), shown ? one : Hex(b)) << Name(charset) << " byte " << b;
    }
  }
}

// Every two-byte UTF-8 character: only U+0080 to U+009F are controls.
TEST(WriteEscapingControls, EveryTwoByteUtf8CharacterButTheC1ControlsPasses) {
  // C0h and C1h are left out because they could only begin overlong forms. The range runs from
  // U+0080, C2 80, to U+07FF, DF BF.
  for (int lead = 0xC2; lead <= 0xDF; ++lead) {
    for (int second = 0x80; second <= 0xBF; ++second) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(second)};
      // C2 9F is U+009F, the last control; C2 A0 is U+00A0 and passes.
      const bool c1 = lead == 0xC2 && second <= 0x9F;
      EXPECT_EQ(Escaped(pair, CharacterSet::Utf8), c1 ? Hex(lead) + Hex(second) : pair) << lead << " " << second;
    }
  }
}

// The program's own text, "キー", for a reader of each character set.
TEST(WriteOwnText, TheProgramsTextInTheReadersCharacterSet) {
  // The second bytes of these two characters, 4Ch and 5Bh, are L and [ in ASCII. That is why those
  // stay readable after the hex of the lead bytes for readers whose set lacks the characters.
  const std::string text = "\x83\x4c\x81\x5b\n";
  const struct {
    CharacterSet charset;
    std::string shown;
  } cases[] = {
      {CharacterSet::ShiftJis, text},
      {CharacterSet::Utf8, "キー\n"},
      {CharacterSet::Iso8859, "\\x83L\\x81[\n"},
      {CharacterSet::Ascii, "\\x83L\\x81[\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    WriteOwnText(text.data(), text.size(), c.charset, Collect, &out);
    EXPECT_EQ(out, c.shown) << Name(c.charset);
  }
}

}  // namespace
}  // namespace tarvo
