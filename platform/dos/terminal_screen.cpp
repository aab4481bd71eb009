#include "platform/terminal_screen.h"

namespace tarvo {
namespace {

// On MS-DOS the drawing is on the screen itself: the memory is the picture.
// No notice or prompt is written there, since text would draw over it.
class DosScreenView final : public ScreenView {
 public:
  void Show(const VideoMemory&, const DrawnSquare&, int16_t, int16_t, const ScreenViewTexts&) override {}
};

}  // namespace

ScreenView& HostTerminalScreen() {
  static DosScreenView view;
  return view;
}

}  // namespace tarvo
