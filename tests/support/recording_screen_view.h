// A screen view for tests: keeps what it was asked to show and how many key
// waits the console had seen by then.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal_screen.h"
#include "tests/support/recording_console.h"

namespace tarvo::test {

class RecordingScreenView : public ScreenView {
 public:
  struct Shown {
    int16_t sidePixels = 0;
    int16_t moduleSize = 0;
    std::optional<std::string> notice;  // the screen-cut notice
    std::optional<std::string> terminalTooSmall;
    std::optional<std::string> keyPrompt;
    std::optional<std::string> noTerminal;
    int keyWaitsBefore = 0;
    uint8_t firstVideoByte = 0;
    int lastSquarePixel = -1;  // the drawn square's bottom-right pixel, past the screen's edges when it is cut
  };

  explicit RecordingScreenView(const RecordingConsole& console) : console_(console) {}

  void Show(const VideoMemory& video, const DrawnSquare& square, int16_t sidePixels, int16_t moduleSize,
            const ScreenViewTexts& texts) override {
    Shown shown;
    shown.sidePixels = sidePixels;
    shown.moduleSize = moduleSize;
    shown.notice = Notice(texts);
    shown.terminalTooSmall = Text(texts.terminalTooSmall);
    shown.keyPrompt = Text(texts.keyPrompt);
    shown.noTerminal = Text(texts.noTerminal);
    shown.keyWaitsBefore = console_.keyWaits;
    shown.firstVideoByte = video.byData[0];
    shown.lastSquarePixel = square.IsSet(static_cast<int16_t>(sidePixels - 1), static_cast<int16_t>(sidePixels - 1));
    shows.push_back(shown);
  }

  std::vector<Shown> shows;

 private:
  // The screen-cut notice as the terminal view prints it, its number filled in.
  static std::optional<std::string> Notice(const ScreenViewTexts& texts) {
    if (texts.screenCutNotice == nullptr) return std::nullopt;
    char notice[512];
    std::snprintf(notice, sizeof notice, texts.screenCutNotice, texts.nFittingModuleSize);
    return std::string(notice);
  }
  static std::optional<std::string> Text(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
  }
  const RecordingConsole& console_;
};

}  // namespace tarvo::test
