// The encoder against two independent decoders. Every symbol the encoder
// builds is rendered to pixels and read back by zbar and by ZXing; the data
// must come back byte for byte, and the level and size must be what was asked.
// The decoders correct wrong modules without saying so. So the format and
// version information are also read back bit-exact from the matrix, and the
// codewords are checked by spoiling as many per block as the decoders can
// correct: one wrong codeword more from the encoder and the symbol is lost.
// (Pad codewords are not checked: the decoders skip them.)
//
// What the decoders report (zbar 0.23.9x, ZXing 1.4):
// - zbar, with its binary option: the raw bytes of every mode, kanji mode as
//   Shift_JIS; no level, no version.
// - ZXing: bytes() raw for every mode, kanji mode as Shift_JIS; the level; no
//   version (only the outline, from which the side is derived); the
//   symbology identifier.
// Neither reports the mask; it is checked through the format information.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "qr/encode_symbol.h"
#include "qr/encoder_state.h"
#include "qr/masking.h"
#include "qr/tables.h"
#include "tests/support/qr_decoders.h"

namespace tarvo {
namespace {

using test::DecodedSymbol;
using test::DecodeWithZbar;
using test::DecodeWithZxing;
using test::FormatReading;
using test::GrayImage;
using test::HexBytes;
using test::ReadFormatInformation;
using test::ReadVersionInformation;
using test::RenderMatrixToPixels;
using test::VersionReading;

constexpr int PixelsPerModule = 3;
constexpr int ZbarScanDensity = 2;
constexpr const char* LevelNames = "LMQH";
// The largest version whose matrix is built (169 modules per side).
constexpr int16_t LargestBuiltVersion = (MaxBuiltSideModules - 17) / 4;

int16_t SideOf(int16_t version) { return static_cast<int16_t>(4 * version + 17); }

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Where two byte strings part, for failure messages that stay readable with
// texts of thousands of bytes.
std::string DescribeMismatch(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
  size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  const size_t from = i > 8 ? i - 8 : 0;
  auto window = [from](const std::vector<uint8_t>& v) {
    return std::vector<uint8_t>(v.begin() + static_cast<std::ptrdiff_t>(std::min(from, v.size())),
                                v.begin() + static_cast<std::ptrdiff_t>(std::min(from + 24, v.size())));
  };
  return "read " + std::to_string(actual.size()) + " bytes, expected " + std::to_string(expected.size()) +
         "; first difference at byte " + std::to_string(i) + "\n  read     from byte " + std::to_string(from) +
         ": " + HexBytes(window(actual)) + "\n  expected from byte " + std::to_string(from) + ": " +
         HexBytes(window(expected));
}

// ---------------------------------------------------------------------------
// The decoders' view of one finished symbol.

void ExpectDecodersRead(const QrEncoder& enc, const std::vector<uint8_t>& text, int16_t level) {
  const GrayImage image = RenderMatrixToPixels(enc, PixelsPerModule);

  const DecodedSymbol zbar = DecodeWithZbar(image, ZbarScanDensity);
  EXPECT_TRUE(zbar.decoded) << "zbar: " << zbar.error;
  if (zbar.decoded) {
    EXPECT_EQ(zbar.symbolCount, 1) << "zbar";
    EXPECT_TRUE(zbar.bytes == text) << "zbar " << DescribeMismatch(zbar.bytes, text);
  }

  const DecodedSymbol zxing = DecodeWithZxing(image, PixelsPerModule);
  EXPECT_TRUE(zxing.decoded) << "ZXing: " << zxing.error;
  if (zxing.decoded) {
    EXPECT_EQ(zxing.symbolCount, 1) << "ZXing";
    EXPECT_TRUE(zxing.bytes == text) << "ZXing " << DescribeMismatch(zxing.bytes, text);
    EXPECT_EQ(zxing.eccLevel, std::optional<int16_t>(level)) << "ZXing level";
    EXPECT_EQ(zxing.sideModules, std::optional<int16_t>(enc.m_nSideModules)) << "ZXing side";
    EXPECT_EQ(zxing.symbologyIdentifier, "]Q1") << "ZXing: Model 2 without ECI";
  }
}

// Format and version information exactly as the standard defines them for the
// level, the mask the encoder reports and the version.
void ExpectFunctionInformation(const QrEncoder& enc, int16_t level) {
  const FormatReading format = ReadFormatInformation(enc);
  EXPECT_TRUE(format.copiesAgree) << "the two format information copies differ";
  EXPECT_TRUE(format.validCodeword) << "the format information is no valid codeword";
  EXPECT_EQ(format.eccLevel, level) << "level in the format information";
  EXPECT_EQ(format.maskPattern, enc.m_nMaskPattern) << "mask in the format information";
  EXPECT_TRUE(format.darkModule) << "dark module (8, N - 8)";
  if (enc.m_nSymbolVersion >= 7) {
    const VersionReading version = ReadVersionInformation(enc);
    EXPECT_TRUE(version.copiesAgree) << "the two version information blocks differ";
    EXPECT_EQ(version.version, enc.m_nSymbolVersion) << "version information";
  }
}

// Codewords of the symbol's blocks that a decoder may keep out of error
// correction as misdecode protection (zbar does, ZXing does not).
int ReservedCodewords(int16_t version, int16_t level) {
  if (version == 1) return level == EccLevel::L ? 3 : level == EccLevel::M ? 2 : 1;
  if ((version == 2 || version == 3) && level == EccLevel::L) return version == 2 ? 2 : 1;
  return 0;
}

// Wrong codewords per block that both decoders correct.
int CorrectableCodewords(int16_t version, int16_t level) {
  const BlockGroup& shortGroup = VersionTable[version].shortBlocks[level];
  const int ecc = shortGroup.nBlockCodewords - shortGroup.nBlockDataCodewords;
  return (ecc - ReservedCodewords(version, level)) / 2;
}

// Spoils count codewords of every block, from position first of the block on
// (its data codewords, then its error correction), and lays the matrix out
// again with the same mask.
void SpoilCodewords(QrEncoder& enc, int first, int count) {
  const VersionRecord& record = VersionTable[enc.m_nSymbolVersion];
  const BlockGroup& shortGroup = record.shortBlocks[enc.m_nEccLevel];
  const BlockGroup& longGroup = record.longBlocks[enc.m_nEccLevel];
  const int blocks = shortGroup.nBlockCount + longGroup.nBlockCount;
  const int dataCodewords = record.nDataCodewords[enc.m_nEccLevel];
  const int shortData = shortGroup.nBlockDataCodewords;
  for (int k = 0; k < blocks; ++k) {
    const int blockData = k < shortGroup.nBlockCount ? shortData : longGroup.nBlockDataCodewords;
    for (int c = first; c < first + count; ++c) {
      int position;
      if (c < shortData) {
        position = c * blocks + k;
      } else if (c < blockData) {
        position = shortData * blocks + (k - shortGroup.nBlockCount);  // the extra one of a long block
      } else {
        position = dataCodewords + (c - blockData) * blocks + k;
      }
      enc.m_byInterleaved[position] ^= 0xA5;
    }
  }
  BuildMatrix(enc);
}

// With exactly as many codewords spoilt in every block as the decoders can
// correct, both still read the text only if no other codeword is wrong. Two
// disjoint sets of spoilt codewords leave every codeword intact in one pass.
void ExpectNoWrongCodeword(const QrEncoder& enc, const std::vector<uint8_t>& text) {
  const int correctable = CorrectableCodewords(enc.m_nSymbolVersion, enc.m_nEccLevel);
  auto spoilt = std::make_unique<QrEncoder>();
  for (int pass = 0; pass < 2; ++pass) {
    *spoilt = enc;
    SpoilCodewords(*spoilt, pass * correctable, correctable);
    const GrayImage image = RenderMatrixToPixels(*spoilt, PixelsPerModule);
    for (const auto& [name, decoded] :
         {std::pair<const char*, DecodedSymbol>{"zbar", DecodeWithZbar(image, ZbarScanDensity)},
          std::pair<const char*, DecodedSymbol>{"ZXing", DecodeWithZxing(image, PixelsPerModule)}}) {
      EXPECT_TRUE(decoded.decoded && decoded.bytes == text)
          << "with codewords " << pass * correctable << " to " << (pass + 1) * correctable - 1
          << " of every block spoilt, " << name
          << (decoded.decoded ? " " + DescribeMismatch(decoded.bytes, text) : " could not read the symbol")
          << ": some other codeword of the symbol is wrong";
    }
  }
}

// ---------------------------------------------------------------------------
// Texts that need exactly a given version.
//
// A text is a sequence of runs, each of one kind of character. The runs of a
// mixed text are long enough that the segmentation keeps every run as one
// segment in every version group (kanji runs of 16 or more characters between
// byte runs, digit runs of 20 or more next to letters, letter runs of 10 or
// more before bytes), so the bit count of a text is the sum of its runs' segment
// costs, worked out here from the standard's field widths.

enum class Piece { Digits, Letters, AlnumMix, Bytes, Ascii, Kanji };

// Character-count field widths, [mode][version group 1-9, 10-26, 27-40].
constexpr int CountFieldBits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};

int GroupOf(int version) { return version >= 27 ? 2 : version >= 10 ? 1 : 0; }

EncodeMode ModeOf(Piece piece) {
  switch (piece) {
    case Piece::Digits: return Numeric;
    case Piece::Letters:
    case Piece::AlnumMix: return Alphanumeric;
    case Piece::Bytes:
    case Piece::Ascii: return Byte;
    case Piece::Kanji: return Kanji;
  }
  return Byte;
}

// Bits of one segment of chars characters (kanji: double-byte characters),
// mode indicator and count field included.
int32_t SegmentBits(EncodeMode mode, int32_t chars, int group) {
  const int32_t header = 4 + CountFieldBits[mode][group];
  switch (mode) {
    case Numeric: return header + 10 * (chars / 3) + (chars % 3 == 1 ? 4 : chars % 3 == 2 ? 7 : 0);
    case Alphanumeric: return header + 11 * (chars / 2) + 6 * (chars % 2);
    case Byte: return header + 8 * chars;
    case Kanji: return header + 13 * chars;
  }
  return 0;
}

bool IsKanjiLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEB); }

bool IsAlphanumeric(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || std::strchr(" $%*+-./:", b) != nullptr;
}

std::vector<uint16_t> Characters(const char* s) {
  std::vector<uint16_t> out;
  for (; *s; ++s) out.push_back(static_cast<uint8_t>(*s));
  return out;
}

// Every byte value from 01h to FFh that is neither a digit, a capital letter
// nor one of the other alphanumeric characters. A kanji lead byte is followed
// by a control byte, so that no two neighbours form a kanji pair.
std::vector<uint16_t> ByteCharacters() {
  std::vector<uint16_t> out;
  uint8_t control = 0x01;
  for (int b = 0x01; b <= 0xFF; ++b) {
    const uint8_t c = static_cast<uint8_t>(b);
    if (IsAlphanumeric(c)) continue;
    out.push_back(c);
    if (IsKanjiLead(c)) {
      out.push_back(control);
      control = static_cast<uint8_t>(control % 0x1F + 1);
    }
  }
  return out;
}

// Shift_JIS kanji 889Fh-9872h (JIS level 1) and E040h-EAA4h (the end of level
// 2), with the trail bytes a Shift_JIS character can have (40h-7Eh, 80h-FCh).
std::vector<uint16_t> KanjiCharacters() {
  std::vector<uint16_t> out;
  auto add = [&out](uint16_t first, uint16_t last) {
    for (uint32_t code = first; code <= last; ++code) {
      const uint8_t trail = static_cast<uint8_t>(code & 0xFF);
      if (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) out.push_back(static_cast<uint16_t>(code));
    }
  };
  add(0x889F, 0x9872);
  add(0xE040, 0xEAA4);
  return out;
}

const std::vector<uint16_t>& CharactersOf(Piece piece) {
  static const std::vector<uint16_t> digits = Characters("0123456789");
  static const std::vector<uint16_t> letters = Characters("ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:");
  // All 45 alphanumeric characters, no two digits side by side.
  static const std::vector<uint16_t> alnumMix = Characters("A0BC1DE2FG3HI4JK5LM6NO7PQ8RS9TUVWXYZ $%*+-./:");
  static const std::vector<uint16_t> bytes = ByteCharacters();
  static const std::vector<uint16_t> ascii = Characters("abcdefghijklmnopqrstuvwxyz!\"#&'(),;<=>?@[\\]^_`{|}~");
  static const std::vector<uint16_t> kanji = KanjiCharacters();
  switch (piece) {
    case Piece::Digits: return digits;
    case Piece::Letters: return letters;
    case Piece::AlnumMix: return alnumMix;
    case Piece::Bytes: return bytes;
    case Piece::Ascii: return ascii;
    case Piece::Kanji: return kanji;
  }
  return digits;
}

struct RunPattern {
  Piece piece;
  int chars;     // 0: as many as the symbol holds
  int minChars;  // shortest run that may follow another run
};

struct TextFamily {
  const char* name;
  std::vector<RunPattern> runs;  // repeated in order
};

const std::vector<TextFamily>& Families() {
  static const std::vector<TextFamily> families = {
      {"Numeric", {{Piece::Digits, 0, 1}}},
      {"Alphanumeric", {{Piece::AlnumMix, 0, 1}}},
      {"Byte", {{Piece::Bytes, 0, 1}}},
      {"Kanji", {{Piece::Kanji, 0, 1}}},
      // Kanji with lower-case ASCII between them.
      {"KanjiAscii", {{Piece::Kanji, 16, 16}, {Piece::Ascii, 10, 1}}},
      // Capital letters and digits.
      {"DigitsLetters", {{Piece::Letters, 6, 1}, {Piece::Digits, 20, 20}}},
      // All four modes in turn.
      {"AllModes", {{Piece::Ascii, 7, 1}, {Piece::Kanji, 16, 16}, {Piece::Digits, 20, 20}, {Piece::Letters, 10, 10}}},
  };
  return families;
}

struct Run {
  Piece piece;
  int chars;
};

int32_t TextBits(const std::vector<Run>& runs, int group) {
  int32_t bits = 0;
  for (const Run& run : runs) bits += SegmentBits(ModeOf(run.piece), run.chars, group);
  return bits;
}

int32_t CapacityBits(int version, int16_t level) { return 8 * VersionTable[version].nDataCodewords[level]; }

// The version the text needs: the smallest whose capacity holds its stream
// with that version's count fields; 0 when none does.
int ExpectedVersion(const std::vector<Run>& runs, int16_t level) {
  for (int v = 1; v <= MaxVersion; ++v) {
    if (TextBits(runs, GroupOf(v)) <= CapacityBits(v, level)) return v;
  }
  return 0;
}

int MostChars(EncodeMode mode, int32_t bits, int group, int limit) {
  int n = 0;
  while (n < limit && SegmentBits(mode, n + 1, group) <= bits) ++n;
  return n;
}

struct SourceText {
  std::vector<Run> runs;
  std::vector<uint8_t> bytes;          // fills the version to the last character
  std::vector<uint8_t> oneCharLonger;  // the same with one more character in its last run
};

// Fills the capacity of version at level with runs of the family, as far as
// whole characters go. seed varies the characters from case to case.
SourceText BuildText(const TextFamily& family, int16_t version, int16_t level, size_t seed) {
  SourceText out;
  const int group = GroupOf(version);
  const int32_t budget = CapacityBits(version, level);
  int32_t used = 0;
  for (size_t r = 0;; ++r) {
    const RunPattern& pattern = family.runs[r % family.runs.size()];
    const int limit = pattern.chars > 0 ? pattern.chars : INT_MAX;
    const int n = MostChars(ModeOf(pattern.piece), budget - used, group, limit);
    if (n < (out.runs.empty() ? 1 : pattern.minChars)) break;
    out.runs.push_back({pattern.piece, n});
    used += SegmentBits(ModeOf(pattern.piece), n, group);
    if (n < limit) break;
  }
  if (out.runs.empty()) return out;
  // The last run takes whatever room is left.
  Run& last = out.runs.back();
  used -= SegmentBits(ModeOf(last.piece), last.chars, group);
  last.chars = MostChars(ModeOf(last.piece), budget - used, group, INT_MAX);

  // One cursor per kind of character, so that successive runs go on where the
  // previous run of that kind stopped. Kanji are picked with a stride, so that
  // a text touches lead bytes across both ranges.
  size_t cursor[6];
  for (size_t k = 0; k < 6; ++k) cursor[k] = (seed * 131 + k * 17) % CharactersOf(static_cast<Piece>(k)).size();
  auto append = [&cursor](std::vector<uint8_t>& bytes, Piece piece) {
    const std::vector<uint16_t>& chars = CharactersOf(piece);
    size_t& at = cursor[static_cast<size_t>(piece)];
    const uint16_t c = chars[at];
    at = (at + (piece == Piece::Kanji ? 389 : 1)) % chars.size();
    if (piece == Piece::Kanji) bytes.push_back(static_cast<uint8_t>(c >> 8));
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
  };
  for (const Run& run : out.runs) {
    for (int i = 0; i < run.chars; ++i) append(out.bytes, run.piece);
  }
  out.oneCharLonger = out.bytes;
  append(out.oneCharLonger, last.piece);
  return out;
}

std::string DescribeRuns(const std::vector<Run>& runs) {
  static const char* const names[] = {"digits", "letters", "alphanumeric", "bytes", "ascii", "kanji"};
  std::string out = std::to_string(runs.size()) + (runs.size() == 1 ? " run: " : " runs: ");
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i == 5 && runs.size() > 6) {
      out += ", ...";
      i = runs.size() - 1;
    }
    if (i) out += ", ";
    out += std::to_string(runs[i].chars) + " " + names[static_cast<size_t>(runs[i].piece)];
  }
  return out;
}

int16_t Length(const std::vector<uint8_t>& text) { return static_cast<int16_t>(text.size()); }

bool SameMatrix(const QrEncoder& a, const QrEncoder& b) {
  return a.m_nSideModules == b.m_nSideModules &&
         std::memcmp(a.m_byModuleData, b.m_byModuleData, sizeof a.m_byModuleData) == 0;
}

struct OracleCase {
  size_t family;
  int16_t level;
};

void PrintTo(const OracleCase& c, std::ostream* os) {
  *os << Families()[c.family].name << " level " << LevelNames[c.level];
}

class DecoderOracleTest : public testing::TestWithParam<OracleCase> {};

// Every version whose matrix is built, and every mask, requested as well as
// chosen by penalty, each with a text of the family that needs exactly that
// version.
TEST_P(DecoderOracleTest, EveryVersionAndMaskWithATextThatNeedsExactlyIt) {
  const TextFamily& family = Families()[GetParam().family];
  const int16_t level = GetParam().level;
  auto enc = std::make_unique<QrEncoder>();
  auto automatic = std::make_unique<QrEncoder>();  // version 0
  auto extended = std::make_unique<QrEncoder>();   // the version below, auto-extended
  auto penalty = std::make_unique<QrEncoder>();    // mask chosen by penalty

  for (int16_t version = 1; version <= LargestBuiltVersion; ++version) {
    const SourceText source =
        BuildText(family, version, level, static_cast<size_t>(version) * 4 + static_cast<size_t>(level));
    const std::vector<uint8_t>& text = source.bytes;
    SCOPED_TRACE(testing::Message() << family.name << " version " << version << " level " << LevelNames[level]
                                    << ": " << text.size() << " bytes (" << DescribeRuns(source.runs)
                                    << "): " << HexBytes(text, 32));
    ASSERT_EQ(ExpectedVersion(source.runs, level), version) << "the text builder missed the version";

    // The text fits this version and no smaller one; a character more does
    // not fit it.
    if (version > 1) {
      EXPECT_EQ(EncodeSymbol(*enc, level, static_cast<int16_t>(version - 1), 0, 0, text.data(), Length(text)), 0)
          << "fits version " << version - 1;
    }
    EXPECT_EQ(EncodeSymbol(*enc, level, version, 0, 0, source.oneCharLonger.data(), Length(source.oneCharLonger)),
              0)
        << "one character more still fits";

    // The automatic version and auto-extension from the version below choose
    // this version, and give the very symbol of the fixed version (compared
    // at mask 0 below).
    ASSERT_EQ(EncodeSymbol(*automatic, level, 0, 1, 0, text.data(), Length(text)), 1);
    EXPECT_EQ(automatic->m_nSymbolVersion, version) << "automatic version";
    const int16_t below = static_cast<int16_t>(version > 1 ? version - 1 : 1);
    ASSERT_EQ(EncodeSymbol(*extended, level, below, 1, 0, text.data(), Length(text)), 1);
    EXPECT_EQ(extended->m_nSymbolVersion, version) << "auto-extended from version " << below;

    // The mask chosen by penalty: the symbol must be the one built when that
    // mask is requested outright, which the decoders read below.
    ASSERT_EQ(EncodeSymbol(*penalty, level, version, 0, -1, text.data(), Length(text)), 1);
    EXPECT_EQ(penalty->m_nSymbolVersion, version);
    EXPECT_EQ(penalty->m_nSideModules, SideOf(version));
    EXPECT_EQ(penalty->m_nEccLevel, level);
    EXPECT_GE(penalty->m_nMaskPattern, 0);
    EXPECT_LE(penalty->m_nMaskPattern, 7);
    ExpectFunctionInformation(*penalty, level);

    for (int16_t mask = 0; mask < 8; ++mask) {
      SCOPED_TRACE(testing::Message() << "mask " << mask);
      ASSERT_EQ(EncodeSymbol(*enc, level, version, 0, mask, text.data(), Length(text)), 1);
      EXPECT_EQ(enc->m_nSymbolVersion, version);
      EXPECT_EQ(enc->m_nSideModules, SideOf(version));
      EXPECT_EQ(enc->m_nEccLevel, level);
      EXPECT_EQ(enc->m_nMaskPattern, mask);
      ExpectFunctionInformation(*enc, level);
      ExpectDecodersRead(*enc, text, level);
      // The codeword check costs four more decodes: one mask per version, in turn.
      if (mask == (version + level + static_cast<int>(GetParam().family)) % 8) ExpectNoWrongCodeword(*enc, text);
      if (mask == 0) {
        EXPECT_TRUE(SameMatrix(*enc, *automatic)) << "the fixed and the automatic version give different symbols";
        EXPECT_TRUE(SameMatrix(*enc, *extended)) << "the fixed and the auto-extended version give different symbols";
      }
      if (mask == penalty->m_nMaskPattern) {
        EXPECT_TRUE(SameMatrix(*enc, *penalty))
            << "mask " << mask << " chosen by penalty and requested give different symbols";
      }
    }
  }
}

std::vector<OracleCase> AllOracleCases() {
  std::vector<OracleCase> cases;
  for (size_t f = 0; f < Families().size(); ++f) {
    for (int16_t level = 0; level < EccLevelCount; ++level) cases.push_back({f, level});
  }
  return cases;
}

std::string OracleCaseName(const testing::TestParamInfo<OracleCase>& test_info) {
  return std::string(Families()[test_info.param.family].name) + "_" + LevelNames[test_info.param.level];
}

INSTANTIATE_TEST_SUITE_P(Oracle, DecoderOracleTest, testing::ValuesIn(AllOracleCases()), OracleCaseName);

// ---------------------------------------------------------------------------
// Short texts at the automatic version: mode changes, kanji code edges and
// bytes that only look like the start of a kanji character.

struct EdgeText {
  const char* what;
  std::vector<uint8_t> bytes;
};

TEST(DecoderOracleEdgeTest, ShortTextsComeBackAtEveryLevel) {
  const std::vector<EdgeText> texts = {
      {"one digit", Bytes("0")},
      {"digits", Bytes("01234567")},
      {"letters then digits", Bytes("ABC123456789")},
      {"one letter then digits", Bytes("A1234567")},
      {"digits inside letters", Bytes("AB12345CD")},
      {"letters inside digits", Bytes("111111AA1111")},
      {"digits, letters, lower case", Bytes("123ABabcdefg")},
      {"lower case, letter, digits", Bytes("abcA12")},
      {"digits, lower case, letters, digits", Bytes("1234567890abcdefghijABC12345")},
      {"punctuation and spaces", Bytes("Hello, world 123")},
      {"lower case then capitals", Bytes("aAAAAAA")},
      // "QRコード1234"
      {"letters, katakana, digits", {0x51, 0x52, 0x83, 0x52, 0x81, 0x5B, 0x83, 0x68, 0x31, 0x32, 0x33, 0x34}},
      // "漢字ABC123"
      {"kanji, letters, digits", {0x8A, 0xBF, 0x8E, 0x9A, 0x41, 0x42, 0x43, 0x31, 0x32, 0x33}},
      // "aコb"
      {"one katakana between bytes", {0x61, 0x83, 0x52, 0x62}},
      // "ｱｲｳ123" (half-width katakana)
      {"single-byte katakana, digits", {0xB1, 0xB2, 0xB3, 0x31, 0x32, 0x33}},
      {"lead byte last", {0x41, 0x81}},
      // 9FFCh is the last kanji code of the first range, 9FFDh is none.
      {"end of the first kanji range", {0x9F, 0xFC, 0x9F, 0xFD}},
      // EBBFh is the last kanji code of the second range, EBC0h is none.
      {"end of the second kanji range", {0xEB, 0xBF, 0xEB, 0xC0}},
      // "　" (8140h), 9FFCh, E040h, EBBFh: the codes at both ends of both ranges.
      {"kanji range ends", {0x81, 0x40, 0x9F, 0xFC, 0xE0, 0x40, 0xEB, 0xBF}},
      // Trail bytes 7Fh and FDh-FFh are taken as kanji.
      {"unusual trail bytes", {0x81, 0x7F, 0x88, 0xFD, 0xE0, 0xFF}},
      // "点茗"
      {"two kanji", {0x93, 0x5F, 0xE4, 0xAA}},
  };
  auto enc = std::make_unique<QrEncoder>();
  for (const EdgeText& t : texts) {
    for (int16_t level = 0; level < EccLevelCount; ++level) {
      SCOPED_TRACE(testing::Message() << t.what << " (" << HexBytes(t.bytes) << ") level " << LevelNames[level]);
      ASSERT_EQ(EncodeSymbol(*enc, level, 0, 1, -1, t.bytes.data(), Length(t.bytes)), 1);
      EXPECT_EQ(enc->m_nSideModules, SideOf(enc->m_nSymbolVersion));
      ExpectFunctionInformation(*enc, level);
      ExpectDecodersRead(*enc, t.bytes, level);
      ExpectNoWrongCodeword(*enc, t.bytes);
    }
  }
}

// ---------------------------------------------------------------------------
// The harness itself, on a version 1 symbol known to be right: "01234567" at
// level M with mask 2.

const std::vector<std::string>& KnownSymbolRows() {
  static const std::vector<std::string> rows = {
      "111111100101101111111", "100000100111101000001", "101110101000001011101", "101110101100001011101",
      "101110101011101011101", "100000101000101000001", "111111101010101111111", "000000001001100000000",
      "101111100100101111100", "000101011010100101100", "001000110101010011111", "000010000100000111100",
      "000111111001010010000", "000000001011111001100", "111111100110101100000", "100000101011111000101",
      "101110101000100101100", "101110101100100100000", "101110101011010010100", "100000100000000110110",
      "111111101111010010100",
  };
  return rows;
}

std::unique_ptr<QrEncoder> KnownSymbol() {
  auto enc = std::make_unique<QrEncoder>();
  const std::vector<std::string>& rows = KnownSymbolRows();
  enc->m_nSymbolVersion = 1;
  enc->m_nSideModules = 21;
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) enc->m_byModuleData[x][y] = rows[y][x] == '1' ? 1 : 0;
  }
  return enc;
}

TEST(DecoderOracleHarnessTest, ReadsAKnownSymbol) {
  const auto enc = KnownSymbol();
  ExpectDecodersRead(*enc, Bytes("01234567"), EccLevel::M);

  const FormatReading format = ReadFormatInformation(*enc);
  EXPECT_TRUE(format.copiesAgree);
  EXPECT_TRUE(format.validCodeword);
  EXPECT_EQ(format.eccLevel, EccLevel::M);
  EXPECT_EQ(format.maskPattern, 2);
  EXPECT_TRUE(format.darkModule);

  // The rows and the matrix render alike.
  const GrayImage fromRows = test::RenderRowsToPixels(KnownSymbolRows(), PixelsPerModule);
  EXPECT_TRUE(fromRows.pixels == RenderMatrixToPixels(*enc, PixelsPerModule).pixels);
  EXPECT_EQ(fromRows.width, (21 + 8) * PixelsPerModule);
}

// The codeword check holds only while the decoders correct no more than
// CorrectableCodewords: one spoilt codeword more must make both fail.
TEST(DecoderOracleHarnessTest, OneSpoiltCodewordBeyondTheLimitIsNotRead) {
  const std::vector<uint8_t> text = Bytes("TARVO 42");
  auto enc = std::make_unique<QrEncoder>();
  auto spoilt = std::make_unique<QrEncoder>();
  for (const int16_t version : std::vector<int16_t>{1, 2, 3, 6, 7, 14, 21, 28, 35, LargestBuiltVersion}) {
    for (int16_t level = 0; level < EccLevelCount; ++level) {
      SCOPED_TRACE(testing::Message() << "version " << version << " level " << LevelNames[level]);
      const int correctable = CorrectableCodewords(version, level);
      const BlockGroup& shortGroup = VersionTable[version].shortBlocks[level];
      // Where a decoder keeps codewords back, ZXing corrects more than zbar.
      const bool sameLimit = correctable == (shortGroup.nBlockCodewords - shortGroup.nBlockDataCodewords) / 2;
      ASSERT_EQ(EncodeSymbol(*enc, level, version, 0, 4, text.data(), Length(text)), 1);
      for (const int spoil : {correctable, correctable + 1}) {
        *spoilt = *enc;
        SpoilCodewords(*spoilt, 0, spoil);
        const GrayImage image = RenderMatrixToPixels(*spoilt, PixelsPerModule);
        const DecodedSymbol zbar = DecodeWithZbar(image, ZbarScanDensity);
        const DecodedSymbol zxing = DecodeWithZxing(image, PixelsPerModule);
        const bool zbarRead = zbar.decoded && zbar.bytes == text;
        const bool zxingRead = zxing.decoded && zxing.bytes == text;
        EXPECT_EQ(zbarRead, spoil == correctable) << "zbar, " << spoil << " codewords spoilt per block";
        if (sameLimit) {
          EXPECT_EQ(zxingRead, spoil == correctable) << "ZXing, " << spoil << " codewords spoilt per block";
        }
      }
    }
  }
}

TEST(DecoderOracleHarnessTest, NoticesAWrongFormatBitAndAnEmptyImage) {
  auto enc = KnownSymbol();
  enc->m_byModuleData[8][0] ^= 1;  // bit 0 of the first format copy
  const FormatReading flipped = ReadFormatInformation(*enc);
  EXPECT_FALSE(flipped.copiesAgree);
  EXPECT_FALSE(flipped.validCodeword);

  std::memset(enc->m_byModuleData, 0, sizeof enc->m_byModuleData);
  EXPECT_FALSE(ReadFormatInformation(*enc).validCodeword);
  const GrayImage blank = RenderMatrixToPixels(*enc, PixelsPerModule);
  EXPECT_FALSE(DecodeWithZbar(blank, ZbarScanDensity).decoded);
  EXPECT_FALSE(DecodeWithZxing(blank, PixelsPerModule).decoded);
}

}  // namespace
}  // namespace tarvo
