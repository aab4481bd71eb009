/*
 * Draws the top-left square of the video memory on a terminal as coloured half-block characters.
 * Pixel bits become shades, shades become colour sequences, and all bytes gather in a
 * TerminalWriter that passes them to the descriptor in pieces of up to 4096. Showing the screen
 * opens the controlling terminal, asks its width and hands both to the drawing function, which
 * takes any descriptor.
 */
#include "platform/terminal_screen.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/terminal_screen_internal.h"
#include "platform/text_encoding.h"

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

// None stands for a colour not yet chosen in this row; it equals no wanted shade, so the first
// cell sends both colours.
enum class Shade { None, White, Black, Default };

int PixelIsSet(const VideoMemory& video, int x, int y) {
  const uint16_t offset = VideoByteOffset(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
  // The leftmost pixel is the high bit: x = 10 gives 80h >> 2, the mask 20h.
  return (ReadVideoByte(video, offset) & (0x80 >> (x % 8))) != 0 ? 1 : 0;
}

// Collects the bytes for the terminal and writes them in large pieces.
struct TerminalWriter {
  int fd = -1;
  int failed = 0;
  size_t used = 0;
  char bytes[4096];
};

// After a failure the buffer is still emptied, so Append finds room and runs to its end while the
// remaining output is dropped.
void Flush(TerminalWriter& out) {
  size_t done = 0;
  while (!out.failed && done < out.used) {
    const ssize_t written = write(out.fd, out.bytes + done, out.used - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written < 0 && errno != EINTR) {
      out.failed = 1;
    }
  }
  out.used = 0;
}

void Append(TerminalWriter& out, const char* bytes, size_t count) {
  while (count > 0) {
    if (out.used == sizeof out.bytes) Flush(out);
    const size_t room = sizeof out.bytes - out.used;
    // With 4000 bytes used and 200 to add, 96 fill the buffer, and the other 104 follow after a
    // flush.
    const size_t piece = count < room ? count : room;
    std::memcpy(out.bytes + out.used, bytes, piece);
    out.used += piece;
    bytes += piece;
    count -= piece;
  }
}

void AppendText(TerminalWriter& out, const char* text) { Append(out, text, std::strlen(text)); }

// Fits Append to the sink that Cp932ToUtf8 calls; the context must point to a TerminalWriter.
void AppendToWriter(void* writer, const char* bytes, size_t count) {
  Append(*static_cast<TerminalWriter*>(writer), bytes, count);
}

void SetForeground(TerminalWriter& out, Shade& current, Shade wanted) {
  // A run of cells in one shade needs the colour sequence only once.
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

// Pixel rows y and y + 1; below the last row of the square the cell's lower
// half keeps the terminal's own background.
void AppendCellRow(TerminalWriter& out, const VideoMemory& video, int y, int width, int height) {
  Shade foreground = Shade::None;
  Shade background = Shade::None;
  for (int x = 0; x < width; ++x) {
    // The foreground paints the upper half of the cell, pixel row y, and the background the lower
    // half, row y + 1.
    SetForeground(out, foreground, ShadeOf(PixelIsSet(video, x, y)));
    SetBackground(out, background, y + 1 < height ? ShadeOf(PixelIsSet(video, x, y + 1)) : Shade::Default);
    Append(out, UpperHalfBlock, sizeof UpperHalfBlock - 1);
  }
  // The reset comes before the line break so that the last background does not spill into the next
  // line, and it is why each row starts again from None.
  AppendText(out, ResetColours);
  AppendText(out, NewLine);
}

int Smaller(int a, int b) { return a < b ? a : b; }

class TerminalScreenImpl : public ScreenView {
 public:
  void Show(const VideoMemory& video, int16_t sidePixels, const char* notice) override {
    const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    winsize size{};
    // A width of 0 means unknown, and the picture is then not cut to the columns.
    const int columns = ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    // What the program printed before stays before the picture.
    std::fflush(stdout);
    WriteScreenToTerminal(fd, video, sidePixels, columns, notice != nullptr ? LocaleCharsetIsUtf8() : 0, notice);
    close(fd);
  }
};

}  // namespace

void WriteScreenToTerminal(int fd, const VideoMemory& video, int16_t sidePixels, int columns, int utf8,
                           const char* notice) {
  // A side of zero or less draws no rows; the line break and the notice still go out.
  const int side = sidePixels > 0 ? sidePixels : 0;
  int width = Smaller(side, VideoScreenWidth);
  if (columns > 0) width = Smaller(width, columns);
  const int height = Smaller(side, VideoScreenHeight);
  TerminalWriter out;
  out.fd = fd;
  AppendText(out, NewLine);
  // A height of 25 takes 13 cell rows; the last starts at y = 24 and has no pixel row below it.
  for (int y = 0; y < height; y += 2) AppendCellRow(out, video, y, width, height);
  if (notice != nullptr) {
    if (utf8 == 1) {
      Cp932ToUtf8(notice, std::strlen(notice), AppendToWriter, &out);
    } else {
      AppendText(out, notice);
    }
  }
  // Sends what is still in the buffer, which Append flushes only when it is full. The descriptor
  // stays open for the caller to close.
  Flush(out);
}

ScreenView& HostTerminalScreen() {
  static TerminalScreenImpl screen;
  return screen;
}

}  // namespace tarvo
