#include "platform/terminal_screen.h"

namespace tarvo {
namespace {

// On MS-DOS the drawing is on the screen itself: the memory is the picture.
// A notice is not written there, since text output would draw over it.
class DosScreenView final : public ScreenView {
 public:
  void Show(const VideoMemory&, int16_t, const char*) override {}
};

}  // namespace

ScreenView& HostTerminalScreen() {
  static DosScreenView view;
  return view;
}

}  // namespace tarvo
