// The notice of a square the palmtop's 640 by 200 screen would cut, in the
// run's language, for a terminal that shows it whole.
#pragma once

#include "platform/user_language.h"

namespace tarvo {

// A format taking the largest module size whose square that screen holds
// whole; null where the machine's screen view prints no text (MS-DOS).
const char* PalmtopScreenCutNoticeIn(UserLanguage language);

}  // namespace tarvo
