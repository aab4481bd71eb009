/*
 * Checks how a square held in video memory is shown on a terminal: the size chosen for it, the
 * cells written and the texts that follow. The choice is tested alone, on ChooseTerminalView. The
 * drawing tests run WriteScreenToTerminal into a temporary file through Drawn, take the bytes
 * apart with ParseTerminalPicture, and compare its rows with known pixels and its rest with the
 * expected texts. PatternedSquare supplies the pixels beyond the screen's edge both to the code
 * under test and to the expected picture, so the two must keep using the same pattern.
 */
#include "platform/terminal_screen.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/linux/terminal_screen_internal.h"
#include "tests/support/random.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_picture.h"

namespace tarvo {
namespace {

using test::NextRandom;

using test::ParseTerminalPicture;
using test::TerminalPicture;

// Pixel (x, y) of the 640 by 200 screen: even rows in the first bank, odd
// rows 2000h further, 80 bytes a row, the leftmost pixel in the top bit.
int ScreenPixel(const VideoMemory& video, int x, int y) {
  // The largest pixel allowed, (639, 199), gives 99 * 80 + 2000h + 79 = 16191 and bit 0. Nothing
  // checks the range here: PicturePixel turns to the drawn square before x reaches 640 or y
  // reaches 200.
  const int offset = (y / 2) * 80 + (y % 2) * 0x2000 + x / 8;
  return (video.byData[offset] >> (7 - x % 8)) & 1;
}

// A drawn square whose pixels differ from any the memory holds.
class PatternedSquare final : public DrawnSquare {
 public:
  // For coordinates that are not negative the remainder lies between 0 and 4, and 0 or 1 means
  // set. In row 0, x = 640 gives 4480 % 5 = 0, a set pixel, and x = 641 gives 4487 % 5 = 2, a
  // clear one.
  int IsSet(int16_t x, int16_t y) const override { return ((x * 7 + y * 13 + x * y) % 5) < 2 ? 1 : 0; }
};

// Pixel (x, y) of the picture of a square: from the memory where it holds
// the pixel, from the drawn square past its edges.
int PicturePixel(const VideoMemory& video, const DrawnSquare& square, int x, int y) {
  // Both limits must hold: a square of side 203 leaves the memory at row 200 although all its
  // columns are still inside.
  if (x < 640 && y < 200) return ScreenPixel(video, x, y);
  return square.IsSet(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

// What WriteScreenToTerminal writes, through a file (a picture can outgrow a pipe).
std::string Drawn(const VideoMemory& video, int16_t side, int16_t moduleSize, TerminalSize terminal,
                  CharacterSet charset = CharacterSet::Utf8, const ScreenViewTexts& texts = ScreenViewTexts{}) {
  test::TempDir dir;
  const std::string path = dir.Path("terminal");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // EXPECT, since a failing ASSERT returns without a value and so does not compile in a function
  // that returns a string.
  EXPECT_GE(fd, 0);
  WriteScreenToTerminal(fd, video, PatternedSquare(), side, moduleSize, terminal, charset, texts);
  close(fd);
  return test::ReadFileBytes(path);
}

// The seed is fixed, so the generator starts from the same state on each call. The byte is taken
// from bits 16 to 23 of the state.
std::unique_ptr<VideoMemory> PatternedScreen() {
  auto video = std::make_unique<VideoMemory>();
  uint32_t state = 12345;
  for (uint8_t& byte : video->byData) {
    NextRandom(state);
    byte = static_cast<uint8_t>(state >> 16);
  }
  return video;
}

// A factor must divide the module size, and a terminal dimension of 0 is unknown and sets no
// limit. Side 116 with modules of 4 allows 1, 2 and 4. In half blocks factor 1 takes 116 columns
// and 58 + 2 = 60 rows, so with 59 rows factor 2 is chosen: 58 columns and 29 + 2 = 31 rows. The
// needed size is that of one view pixel a module, here 29 columns and 15 + 2 = 17 rows, and is
// expected even when no factor fits and the view is all zeros.
TEST(TerminalView, TheSmallestFactorOfTheModuleSizeThatFitsTheTerminal) {
  const struct {
    const char* name;
    int16_t side;
    int16_t moduleSize;
    TerminalSize terminal;
    int textLines;
    TerminalView expected;
    // Last and with a default, so that only the cases drawn in spaces have to name it.
    CellForm form = CellForm::HalfBlocks;
  } cases[] = {
      {"Fits", 116, 4, {200, 60}, 2, {1, 116, 116, 0, 29, 17}},
      {"SizeNotKnown", 200, 8, {0, 0}, 2, {1, 200, 200, 0, 25, 15}},
      {"ExactlyTheRows", 116, 4, {116, 60}, 2, {1, 116, 116, 0, 29, 17}},
      {"OneRowShort", 116, 4, {116, 59}, 2, {2, 58, 58, 0, 29, 17}},
      {"OneColumnShort", 116, 4, {115, 60}, 2, {2, 58, 58, 0, 29, 17}},
      {"TooNarrowForHalf", 116, 4, {57, 60}, 2, {4, 29, 29, 0, 29, 17}},
      {"RowsNotKnown", 116, 4, {80, 0}, 2, {2, 58, 58, 0, 29, 17}},
      {"OnlyWholeModules", 87, 3, {40, 60}, 2, {3, 29, 29, 0, 29, 17}},
      {"ThreeOfSix", 174, 6, {60, 100}, 2, {3, 58, 58, 0, 29, 17}},
      {"TextLinesCount", 58, 2, {80, 31}, 3, {2, 29, 29, 0, 29, 18}},
      {"NoFactorFits", 65, 1, {80, 24}, 2, {0, 0, 0, 0, 65, 35}},
      {"NotEvenOnePixelAModule", 130, 2, {80, 24}, 2, {0, 0, 0, 0, 65, 35}},
      {"CutSquareWhole", 203, 7, {250, 110}, 3, {1, 203, 203, 1, 29, 18}},
      {"CutSquareReduced", 203, 7, {250, 60}, 3, {7, 29, 29, 1, 29, 18}},
      {"CutSquareOneCellAModule", 232, 8, {80, 24}, 3, {8, 29, 29, 1, 29, 18}},
      {"CutSquareTooLargeForTheTerminal", 260, 4, {80, 24}, 3, {0, 0, 0, 1, 65, 36}},
      {"LargerThanTheScreen", 700, 20, {1000, 200}, 3, {2, 350, 350, 1, 35, 21}},
      // Two columns and one row a pixel.
      {"SpacesExactlyTheTerminal", 116, 4, {232, 118}, 2, {1, 116, 116, 0, 58, 31}, CellForm::ColouredSpaces},
      {"SpacesOneColumnShort", 116, 4, {231, 118}, 2, {2, 58, 58, 0, 58, 31}, CellForm::ColouredSpaces},
      {"SpacesOneRowShort", 116, 4, {232, 117}, 2, {2, 58, 58, 0, 58, 31}, CellForm::ColouredSpaces},
      {"SpacesNoFactorFits", 116, 4, {80, 24}, 2, {0, 0, 0, 0, 58, 31}, CellForm::ColouredSpaces},
      {"SpacesCutSquare", 203, 7, {80, 40}, 3, {7, 29, 29, 1, 58, 32}, CellForm::ColouredSpaces},
  };
  for (const auto& c : cases) {
    const TerminalView v = ChooseTerminalView(c.side, c.moduleSize, c.terminal, c.textLines, c.form);
    EXPECT_EQ(v.factor, c.expected.factor) << c.name;
    EXPECT_EQ(v.width, c.expected.width) << c.name;
    EXPECT_EQ(v.height, c.expected.height) << c.name;
    EXPECT_EQ(v.screenCut, c.expected.screenCut) << c.name;
    EXPECT_EQ(v.neededColumns, c.expected.neededColumns) << c.name;
    EXPECT_EQ(v.neededRows, c.expected.neededRows) << c.name;
    if (v.factor > 0) {
      // Every module stays whole view pixels, and the view fits.
      EXPECT_EQ(c.moduleSize % v.factor, 0) << c.name;
      const bool halfBlocks = c.form == CellForm::HalfBlocks;
      if (c.terminal.columns > 0) {
        EXPECT_LE(halfBlocks ? v.width : 2 * v.width, c.terminal.columns) << c.name;
      }
      if (c.terminal.rows > 0) {
        // An odd height still needs a cell row for its last pixel row: 29 pixel rows take (29 + 1)
        // / 2 = 15.
        EXPECT_LE((halfBlocks ? (v.height + 1) / 2 : v.height) + c.textLines, c.terminal.rows) << c.name;
      }
    }
  }
}

// Each view pixel in the cells of the terminal's character set: half blocks
// on UTF-8, two spaces on their background colour on any other.
TEST(TerminalScreen, EveryCellShowsThePixelsOfTheView) {
  const auto video = PatternedScreen();
  const struct {
    const char* name;
    int16_t side;
    int16_t moduleSize;
    TerminalSize terminal;
    CharacterSet charset;
    // The factor the terminal should lead to, stated by hand. For 116 pixels in spaces on 80
    // columns, factor 2 would take 2 * 58 = 116 columns, so 4 is expected, with 58 columns.
    int factor;
  } cases[] = {
      {"Square", 116, 4, {0, 0}, CharacterSet::Utf8, 1},
      {"OddSide", 37, 1, {200, 60}, CharacterSet::Utf8, 1},
      {"OnePixel", 1, 1, {80, 24}, CharacterSet::Utf8, 1},
      {"HalvedForANarrowTerminal", 116, 4, {80, 60}, CharacterSet::Utf8, 2},
      {"QuarteredForALowTerminal", 116, 4, {80, 24}, CharacterSet::Utf8, 4},
      {"ThirdOfAnOddSide", 87, 3, {40, 60}, CharacterSet::Utf8, 3},
      {"TallerThanTheScreen", 203, 7, {0, 0}, CharacterSet::Utf8, 1},
      {"LargerThanTheScreen", 700, 20, {1000, 0}, CharacterSet::Utf8, 1},
      {"LargerThanTheScreenReduced", 700, 20, {400, 0}, CharacterSet::Utf8, 2},
      {"SpacesOddSide", 37, 1, {200, 60}, CharacterSet::Iso8859, 1},
      {"SpacesOnePixel", 1, 1, {80, 24}, CharacterSet::Ascii, 1},
      {"SpacesQuarteredForANarrowTerminal", 116, 4, {80, 60}, CharacterSet::Ascii, 4},
      {"SpacesOnShiftJis", 87, 3, {60, 40}, CharacterSet::ShiftJis, 3},
      {"SpacesTallerThanTheScreen", 203, 7, {0, 0}, CharacterSet::Iso8859, 1},
      {"SpacesLargerThanTheScreenReduced", 700, 20, {1000, 0}, CharacterSet::Iso8859, 2},
  };
  for (const auto& c : cases) {
    const TerminalPicture picture = ParseTerminalPicture(Drawn(*video, c.side, c.moduleSize, c.terminal, c.charset));
    ASSERT_TRUE(picture.wellFormed) << c.name << ": " << picture.error;
    EXPECT_EQ(picture.halfBlocks, c.charset == CharacterSet::Utf8) << c.name;
    EXPECT_EQ(picture.rest, "") << c.name;
    const size_t side = static_cast<size_t>(c.side / c.factor);
    // The sizes are asserted before the rows are indexed; a short picture would otherwise be read
    // past its end.
    ASSERT_EQ(picture.rows.size(), side) << c.name;
    for (size_t y = 0; y < side; ++y) {
      ASSERT_EQ(picture.rows[y].size(), side) << c.name;
      for (size_t x = 0; x < side; ++x) {
        // A view pixel stands for the top left pixel of its block: at factor 4, view pixel (5, 2)
        // is screen pixel (20, 8). The memory holds no real modules, so the pixels of a block
        // differ and taking another one of them would show. At factor 2 the drawn square takes
        // over from view column 320.
        ASSERT_EQ(picture.rows[y][x],
                  PicturePixel(*video, PatternedSquare(), c.factor * static_cast<int>(x), c.factor * static_cast<int>(y)))
            << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(TerminalScreen, OnePixelOfTheSecondBank) {
  auto video = std::make_unique<VideoMemory>();
  std::memset(video->byData, 0, sizeof video->byData);
  // Worked out by hand, independently of ScreenPixel: 2000h selects the odd rows, the 1 after it
  // the columns 8 to 15, and 40h is bit 6, the second from the left, so x = 8 + 1.
  video->byData[0x2001] = 0x40;  // pixel (9, 1)
  const TerminalPicture picture = ParseTerminalPicture(Drawn(*video, 12, 1, TerminalSize{}));
  ASSERT_TRUE(picture.wellFormed) << picture.error;
  ASSERT_EQ(picture.rows.size(), 12u);
  for (size_t y = 0; y < 12; ++y) {
    for (size_t x = 0; x < 12; ++x) EXPECT_EQ(picture.rows[y][x], (x == 9 && y == 1) ? 1 : 0) << x << "," << y;
  }
}

TEST(TerminalScreen, TheTextsFollowInTheTerminalsCharacterSet) {
  const auto video = PatternedScreen();
  // The texts go in as code page 932 bytes whatever the terminal uses. The %d here takes
  // nFittingModuleSize, so the cases expect /S6; the two in the next text take the needed columns
  // and rows.
  const char cut[] = "\x90\xd8\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7 /S%d\n";  // 切れています /S%d
  const char tooSmall[] = "\x92\x5b\x96\x96 %d x %d\n";                        // 端末 %d x %d
  const char prompt[] = "\x83\x4c\x81\x5b\n";                                   // キー
  ScreenViewTexts all;
  all.screenCutNotice = cut;
  all.nFittingModuleSize = 6;
  all.terminalTooSmall = tooSmall;
  all.keyPrompt = prompt;
  // Since rest is compared as a whole, this text turning up anywhere after the picture fails the
  // case.
  all.noTerminal = "never shown on the terminal";
  ScreenViewTexts withoutCut = all;
  withoutCut.screenCutNotice = nullptr;
  const struct {
    const char* name;
    int16_t side;
    int16_t moduleSize;
    TerminalSize terminal;
    ScreenViewTexts texts;
    CharacterSet charset;
    // Pixel rows of the picture, 0 when only texts are written. The same square can differ by
    // character set: 203 pixels fit 250 columns in half blocks, but need 406 in spaces and shrink
    // to 29.
    size_t height;
    std::string rest;
  } cases[] = {
      {"PromptUtf8", 29, 1, {80, 24}, withoutCut, CharacterSet::Utf8, 29, "キー\n"},
      {"PromptAsItIs", 29, 1, {80, 40}, withoutCut, CharacterSet::ShiftJis, 29, prompt},
      {"PromptEscapedOnIso8859", 29, 1, {80, 40}, withoutCut, CharacterSet::Iso8859, 29, "\\x83L\\x81[\n"},
      {"PromptEscapedOnAscii", 29, 1, {80, 40}, withoutCut, CharacterSet::Ascii, 29, "\\x83L\\x81[\n"},
      {"NoTexts", 29, 1, {80, 24}, ScreenViewTexts{}, CharacterSet::Utf8, 29, ""},
      {"CutUtf8", 203, 7, {250, 110}, all, CharacterSet::Utf8, 203, "切れています /S6\nキー\n"},
      {"CutAsItIs", 203, 7, {250, 110}, all, CharacterSet::ShiftJis, 29,
       "\x90\xd8\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7 /S6\n" + std::string(prompt)},
      {"CutEscaped", 203, 7, {250, 110}, all, CharacterSet::Iso8859, 29,
       "\\x90\xd8\\x82\xea\\x82\xc4\\x82\xa2\\x82\xdc\\x82\xb7 /S6\n\\x83L\\x81[\n"},
      {"CutReduced", 203, 7, {250, 60}, all, CharacterSet::Utf8, 29, "切れています /S6\nキー\n"},
      {"CutTooLargeForTheTerminal", 260, 4, {80, 24}, all, CharacterSet::Utf8, 0, "端末 65 x 36\n切れています /S6\nキー\n"},
      {"TooSmallUtf8", 65, 1, {80, 24}, withoutCut, CharacterSet::Utf8, 0, "端末 65 x 35\nキー\n"},
      // Two columns and one row a pixel.
      {"TooSmallAsItIs", 130, 2, {80, 24}, withoutCut, CharacterSet::ShiftJis, 0,
       "\x92\x5b\x96\x96 130 x 67\n" + std::string(prompt)},
      {"TooSmallEscaped", 130, 2, {80, 24}, withoutCut, CharacterSet::Ascii, 0,
       "\\x92[\\x96\\x96 130 x 67\n\\x83L\\x81[\n"},
  };
  for (const auto& c : cases) {
    const std::string drawn = Drawn(*video, c.side, c.moduleSize, c.terminal, c.charset, c.texts);
    const TerminalPicture picture = ParseTerminalPicture(drawn);
    ASSERT_TRUE(picture.wellFormed) << c.name << ": " << picture.error;
    EXPECT_EQ(picture.rows.size(), c.height) << c.name;
    EXPECT_EQ(picture.rest, c.rest) << c.name;
    // The other two sets need these bytes: they are lead bytes in Shift-JIS, and the UTF-8 half
    // blocks contain 96h and 80h. The search covers all that was drawn, picture included. Bytes
    // from A0h up are allowed, which is why D8h stays raw in CutEscaped while 90h before it is
    // spelled out.
    if (c.charset == CharacterSet::Iso8859 || c.charset == CharacterSet::Ascii) {
      // No C1 control (80h to 9Fh) reaches an 8-bit terminal.
      EXPECT_EQ(drawn.find_first_of(std::string("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"
                                                "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f")),
                std::string::npos)
          << c.name;
    }
  }
}

}  // namespace
}  // namespace tarvo
