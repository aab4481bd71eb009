// The clipboard service over the desktop's clipboard, for a machine without
// the System Manager: the clipboard text as its helper programs deliver it.
#pragma once

#include "platform/system_manager.h"

namespace tarvo {

// Open reads the clipboard text through wl-paste where a Wayland display is
// set, else through xclip or xsel where an X display is set; it fails with no
// display, no helper, an empty clipboard or a helper that hangs. "TEXT" is
// the text up to its first line break, "GLEDBIN" the whole text with every
// line break as CR LF; both in code page 932 when every character has a form
// there, else as the helper delivered them.
SystemManager& DesktopClipboard();

}  // namespace tarvo
