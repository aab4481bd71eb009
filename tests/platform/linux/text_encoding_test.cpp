/*
 * Checks the conversions between UTF-8 and code page 932 and the character set derived from the
 * locale variables. The two directions treat bad input differently: Utf8ToCp932 fails as a whole
 * with -1, while Cp932ToUtf8 passes on what it cannot convert and hands its output to a callback,
 * here Collect.
 */
#include "platform/linux/text_encoding.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "tests/support/built_locales.h"
#include "tests/support/scoped_environment.h"

namespace tarvo {
namespace {

// When length is -1 the cp932 field is not compared.
struct Utf8Case {
  const char* name;
  std::string utf8;
  long length;        // -1: no code-page-932 form
  std::string cp932;
};

// Lengths count output bytes: six kanji and katakana give 12, two half-width katakana only 2. 82h
// cannot start a UTF-8 character, and E6h BCh lacks its third byte.
TEST(Utf8ToCp932, ConvertsOnlyWhenEveryCharacterHasAForm) {
  const Utf8Case cases[] = {
      {"Ascii", "https://example.com/?q=1", 24, "https://example.com/?q=1"},
      {"Kanji", "漢字テキスト", 12, "\x8a\xbf\x8e\x9a\x83\x65\x83\x4c\x83\x58\x83\x67"},
      {"HalfWidthKatakana", "ｶﾅ", 2, "\xb6\xc5"},
      {"LineBreaksStay", "a\r\nb", 4, "a\r\nb"},
      {"Empty", "", 0, ""},
      {"AccentHasNoForm", "caf\xc3\xa9", -1, ""},
      {"EuroHasNoForm", "5\xe2\x82\xac", -1, ""},
      {"NotUtf8", "\x82\xa0", -1, ""},
      {"CutCharacter", "\xe6\xbc", -1, ""},
  };
  for (const Utf8Case& c : cases) {
    char out[64];
    const long length = Utf8ToCp932(c.utf8.data(), c.utf8.size(), out, sizeof out);
    EXPECT_EQ(length, c.length) << c.name;
    // A -1 cast to size_t would become a huge length.
    if (length >= 0) {
      EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.cp932) << c.name;
    }
  }
}

TEST(Utf8ToCp932, AnOutputTooSmallFails) {
  char out[3];
  EXPECT_EQ(Utf8ToCp932("abcd", 4, out, sizeof out), -1);
}

std::string Repeated(const std::string& piece, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

// Appends, so output that arrives in several pieces is joined in order. The context must point to
// a std::string.
void Collect(void* context, const char* bytes, size_t count) {
  static_cast<std::string*>(context)->append(bytes, count);
}

TEST(Cp932ToUtf8, ConvertsValidTextAndPassesAnythingElseUnchanged) {
  // The literals are split after \x80 because the b that follows would be read as another hex
  // digit.
  const struct {
    const char* name;
    std::string cp932;
    std::string utf8;
  } cases[] = {
      {"Usage", "\x83\x70\x83\x89\x83\x81\x81\x5b\x83\x5eNG\x81\x42", "パラメータNG。"},
      {"AsciiBackslashAndTilde", "a\\~\n", "a\\~\n"},
      {"UndefinedBytes", "a\x80" "b\xa0\xfd\xff", "a\x80" "b\xa0\xfd\xff"},
      {"LeadByteCutAtTheEnd", "\x8a\xbf\x82", "漢\x82"},
      {"LeadByteWithoutTrail", "\x81\x0a", "\x81\x0a"},
      {"LongerThanOnePiece", Repeated("\x8a\xbf", 1000) + "\x80", Repeated("漢", 1000) + "\x80"},
  };
  for (const auto& c : cases) {
    std::string out;
    Cp932ToUtf8(c.cp932.data(), c.cp932.size(), Collect, &out);
    EXPECT_EQ(out, c.utf8) << c.name;
  }
}

// The locales are built for the test, and it is skipped where that is impossible. An unknown
// locale name counts as ASCII, like no setting at all.
TEST(LocaleCharset, FollowsTheEnvironmentAndLeavesTheProgramLocaleAlone) {
  test::BuiltLocales locales;
  if (!locales.Build("ja_JP.SJIS", "ja_JP", "SHIFT_JIS") || !locales.Build("fr_FR.ISO-8859-1", "fr_FR", "ISO-8859-1")) {
    GTEST_SKIP() << "localedef cannot build locales here";
  }
  const struct {
    const char* lcAll;  // nullptr: none set at all
    CharacterSet charset;
  } cases[] = {{"C.UTF-8", CharacterSet::Utf8},
               {"C", CharacterSet::Ascii},
               {"POSIX", CharacterSet::Ascii},
               {nullptr, CharacterSet::Ascii},
               {"no_SUCH.locale", CharacterSet::Ascii},
               {"ja_JP.SJIS", CharacterSet::ShiftJis},
               {"fr_FR.ISO-8859-1", CharacterSet::Iso8859}};
  for (const auto& c : cases) {
    const std::string name = c.lcAll != nullptr ? c.lcAll : "unset";
    test::ScopedEnvironment environment;
    environment.Set("LOCPATH", locales.Path());
    // LC_ALL overrides LC_CTYPE, which overrides LANG; a value left over from the caller would
    // decide the unset case.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) environment.Clear(variable);
    if (c.lcAll != nullptr) environment.Set("LC_ALL", c.lcAll);
    EXPECT_EQ(LocaleCharacterSet(), c.charset) << name;
    // A null locale only queries. The check relies on the test program still being in its startup
    // locale, "C".
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << name;
  }
}

}  // namespace
}  // namespace tarvo
