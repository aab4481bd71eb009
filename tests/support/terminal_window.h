// A real terminal emulator showing a file: xterm on an X display, with a
// font that has the block elements, and the display's screen as a picture.
#pragma once

#include <sys/types.h>

#include <string>

namespace tarvo::test {

struct TerminalColours {
  const char* foreground;  // an X colour name, e.g. "black"
  const char* background;
};

class TerminalWindow {
 public:
  TerminalWindow() = default;
  ~TerminalWindow();  // closes the window
  TerminalWindow(const TerminalWindow&) = delete;
  TerminalWindow& operator=(const TerminalWindow&) = delete;

  // Opens xterm at the top-left corner of display, columns by rows cells in
  // those colours, and shows the file in it as cat prints it; the window
  // stays open until this object goes.
  bool Start(const std::string& display, const std::string& file, TerminalColours colours, int columns, int rows);

 private:
  pid_t pid_ = -1;
};

// The whole screen of display as a PNG file at pngPath.
bool CaptureScreen(const std::string& display, const std::string& pngPath);

}  // namespace tarvo::test
