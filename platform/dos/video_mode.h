// Giving the screen back when the run ends.
#pragma once

namespace tarvo {

// Sets the video mode found before the run switched to mode 6, when it did.
void RestoreStartVideoMode();

}  // namespace tarvo
