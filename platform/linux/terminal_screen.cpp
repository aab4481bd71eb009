#include "platform/terminal_screen.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/control_bytes.h"
#include "platform/linux/terminal_screen_internal.h"
#include "platform/linux/text_encoding.h"
#include "platform/linux/write_all.h"

namespace tarvo {
namespace {

// 256-colour indexes 231 and 16 are pure white and pure black in the colour
// cube, which terminal themes leave alone (unlike the eight basic colours)
// and which terminals without 24-bit colour understand too.
constexpr char ForegroundWhite[] = "\x1b[38;5;231m";
constexpr char ForegroundBlack[] = "\x1b[38;5;16m";
constexpr char BackgroundWhite[] = "\x1b[48;5;231m";
constexpr char BackgroundBlack[] = "\x1b[48;5;16m";
constexpr char BackgroundDefault[] = "\x1b[49m";
constexpr char ResetColours[] = "\x1b[0m";
constexpr char NewLine[] = "\r\n";
constexpr char UpperHalfBlock[] = "\xe2\x96\x80";  // U+2580
// A pixel in a character set without the half block: two cells side by side
// in its background colour, as wide as one cell is high.
constexpr char SpacePixel[] = "  ";

// Room for a notice with its numbers filled in.
constexpr size_t NoticeBytes = 512;

enum class Shade { None, White, Black, Default };

// Where the picture's pixels come from: the memory, and the drawn square
// past its edges.
struct PictureSource {
  const VideoMemory& video;
  const DrawnSquare& square;
};

int PixelIsSet(const PictureSource& source, int x, int y) {
  if (x >= VideoScreenWidth || y >= VideoScreenHeight) {
    return source.square.IsSet(static_cast<int16_t>(x), static_cast<int16_t>(y)) != 0 ? 1 : 0;
  }
  const uint16_t offset = VideoByteOffset(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
  return (ReadVideoByte(source.video, offset) & (0x80 >> (x % 8))) != 0 ? 1 : 0;
}

// Collects the bytes for the terminal and writes them in large pieces.
struct TerminalWriter {
  int fd = -1;
  int failed = 0;
  size_t used = 0;
  char bytes[4096];
};

void Flush(TerminalWriter& out) {
  if (!out.failed && WriteAll(out.fd, out.bytes, out.used) != out.used) out.failed = 1;
  out.used = 0;
}

void Append(TerminalWriter& out, const char* bytes, size_t count) {
  while (count > 0) {
    if (out.used == sizeof out.bytes) Flush(out);
    const size_t room = sizeof out.bytes - out.used;
    const size_t piece = count < room ? count : room;
    std::memcpy(out.bytes + out.used, bytes, piece);
    out.used += piece;
    bytes += piece;
    count -= piece;
  }
}

void AppendText(TerminalWriter& out, const char* text) { Append(out, text, std::strlen(text)); }

void AppendToWriter(void* writer, const char* bytes, size_t count) {
  Append(*static_cast<TerminalWriter*>(writer), bytes, count);
}

// A code-page-932 text of the caller, in the terminal's character set.
void AppendMessage(TerminalWriter& out, const char* text, CharacterSet charset) {
  if (text == nullptr) return;
  WriteOwnText(text, std::strlen(text), charset, AppendToWriter, &out);
}

void SetForeground(TerminalWriter& out, Shade& current, Shade wanted) {
  if (current == wanted) return;
  AppendText(out, wanted == Shade::White ? ForegroundWhite : ForegroundBlack);
  current = wanted;
}

void SetBackground(TerminalWriter& out, Shade& current, Shade wanted) {
  if (current == wanted) return;
  AppendText(out, wanted == Shade::White ? BackgroundWhite
                  : wanted == Shade::Black ? BackgroundBlack
                                           : BackgroundDefault);
  current = wanted;
}

Shade ShadeOf(int set) { return set ? Shade::White : Shade::Black; }

// View rows y and y + 1; below the last row of the view the cell's lower
// half keeps the terminal's own background.
void AppendCellRow(TerminalWriter& out, const PictureSource& source, const TerminalView& view, int y) {
  const int f = view.factor;
  Shade foreground = Shade::None;
  Shade background = Shade::None;
  for (int x = 0; x < view.width; ++x) {
    SetForeground(out, foreground, ShadeOf(PixelIsSet(source, f * x, f * y)));
    SetBackground(out, background,
                  y + 1 < view.height ? ShadeOf(PixelIsSet(source, f * x, f * (y + 1))) : Shade::Default);
    Append(out, UpperHalfBlock, sizeof UpperHalfBlock - 1);
  }
  AppendText(out, ResetColours);
  AppendText(out, NewLine);
}

// View row y as spaces on the pixels' background colours.
void AppendSpaceRow(TerminalWriter& out, const PictureSource& source, const TerminalView& view, int y) {
  const int f = view.factor;
  Shade background = Shade::None;
  for (int x = 0; x < view.width; ++x) {
    SetBackground(out, background, ShadeOf(PixelIsSet(source, f * x, f * y)));
    Append(out, SpacePixel, sizeof SpacePixel - 1);
  }
  AppendText(out, ResetColours);
  AppendText(out, NewLine);
}

int CellColumns(int pixelColumns, CellForm form) {
  return form == CellForm::HalfBlocks ? pixelColumns : 2 * pixelColumns;
}

int CellRows(int pixelRows, CellForm form) { return form == CellForm::HalfBlocks ? (pixelRows + 1) / 2 : pixelRows; }

// A dimension of 0 is not known and holds anything.
int Holds(TerminalSize terminal, int width, int height, int textLines, CellForm form) {
  return (terminal.columns <= 0 || CellColumns(width, form) <= terminal.columns) &&
         (terminal.rows <= 0 || CellRows(height, form) + textLines <= terminal.rows);
}

void AppendScreenCutNotice(TerminalWriter& out, const ScreenViewTexts& texts, CharacterSet charset) {
  if (texts.screenCutNotice == nullptr) return;
  char notice[NoticeBytes];
  const int length = std::snprintf(notice, sizeof notice, texts.screenCutNotice, texts.nFittingModuleSize);
  if (length > 0) AppendMessage(out, notice, charset);
}

void AppendTooSmallNotice(TerminalWriter& out, const char* format, const TerminalView& view, CharacterSet charset) {
  if (format == nullptr) return;
  char notice[NoticeBytes];
  const int length = std::snprintf(notice, sizeof notice, format, view.neededColumns, view.neededRows);
  if (length > 0) AppendMessage(out, notice, charset);
}

// Standard error in the terminal's character set when it is a terminal; a
// pipe's or a file's reader takes code page 932.
void SayOnStandardError(const char* text) {
  if (text == nullptr) return;
  std::fflush(stdout);
  TerminalWriter out;
  out.fd = STDERR_FILENO;
  AppendMessage(out, text, isatty(STDERR_FILENO) ? LocaleCharacterSet() : CharacterSet::ShiftJis);
  Flush(out);
}

class TerminalScreenImpl : public ScreenView {
 public:
  void Show(const VideoMemory& video, const DrawnSquare& square, int16_t sidePixels, int16_t moduleSize,
            const ScreenViewTexts& texts) override {
    const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      SayOnStandardError(texts.noTerminal);
      return;
    }
    winsize size{};
    TerminalSize terminal;
    if (ioctl(fd, TIOCGWINSZ, &size) == 0) {
      terminal.columns = size.ws_col;
      terminal.rows = size.ws_row;
    }
    // What the program printed before stays before the picture.
    std::fflush(stdout);
    WriteScreenToTerminal(fd, video, square, sidePixels, moduleSize, terminal, LocaleCharacterSet(), texts);
    close(fd);
  }
};

}  // namespace

CellForm CellFormFor(CharacterSet charset) {
  return charset == CharacterSet::Utf8 ? CellForm::HalfBlocks : CellForm::ColouredSpaces;
}

TerminalView ChooseTerminalView(int16_t sidePixels, int16_t moduleSize, TerminalSize terminal, int textLines,
                                CellForm form) {
  const int side = sidePixels > 0 ? sidePixels : 0;
  const int module = moduleSize > 0 ? moduleSize : 1;
  TerminalView view;
  view.screenCut = (side > VideoScreenWidth || side > VideoScreenHeight) ? 1 : 0;
  // The smallest picture shows every module as one pixel.
  view.neededColumns = CellColumns(side / module, form);
  view.neededRows = CellRows(side / module, form) + textLines;
  for (int factor = 1; factor <= module; ++factor) {
    if (module % factor != 0 || !Holds(terminal, side / factor, side / factor, textLines, form)) continue;
    view.factor = factor;
    view.width = side / factor;
    view.height = side / factor;
    break;
  }
  return view;
}

void WriteScreenToTerminal(int fd, const VideoMemory& video, const DrawnSquare& square, int16_t sidePixels,
                           int16_t moduleSize, TerminalSize terminal, CharacterSet charset,
                           const ScreenViewTexts& texts) {
  // Below the picture: the notice of a cut square, the prompt and the line
  // the cursor is left on. Every text is one line.
  const int textLines = 1 + (texts.keyPrompt != nullptr ? 1 : 0) + (texts.screenCutNotice != nullptr ? 1 : 0);
  const CellForm form = CellFormFor(charset);
  const TerminalView view = ChooseTerminalView(sidePixels, moduleSize, terminal, textLines, form);
  TerminalWriter out;
  out.fd = fd;
  AppendText(out, NewLine);
  const PictureSource source{video, square};
  if (view.factor > 0 && form == CellForm::HalfBlocks) {
    for (int y = 0; y < view.height; y += 2) AppendCellRow(out, source, view, y);
  } else if (view.factor > 0) {
    for (int y = 0; y < view.height; ++y) AppendSpaceRow(out, source, view, y);
  } else {
    AppendTooSmallNotice(out, texts.terminalTooSmall, view, charset);
  }
  if (view.screenCut) AppendScreenCutNotice(out, texts, charset);
  AppendMessage(out, texts.keyPrompt, charset);
  Flush(out);
}

ScreenView& HostTerminalScreen() {
  static TerminalScreenImpl screen;
  return screen;
}

}  // namespace tarvo
