// A screen view for tests: keeps what it was asked to show and how many key
// waits the console had seen by then.
#pragma once

#include <cstdint>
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
    std::optional<std::string> notice;
    int keyWaitsBefore = 0;
    uint8_t firstVideoByte = 0;
  };

  explicit RecordingScreenView(const RecordingConsole& console) : console_(console) {}

  void Show(const VideoMemory& video, int16_t sidePixels, const char* notice) override {
    Shown shown;
    shown.sidePixels = sidePixels;
    if (notice != nullptr) shown.notice = notice;
    shown.keyWaitsBefore = console_.keyWaits;
    shown.firstVideoByte = video.byData[0];
    shows.push_back(shown);
  }

  std::vector<Shown> shows;

 private:
  const RecordingConsole& console_;
};

}  // namespace tarvo::test
