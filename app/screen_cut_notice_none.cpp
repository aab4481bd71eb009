// A machine whose screen is the palmtop's own (MS-DOS) shows no text beside
// the picture, and its one data segment keeps no room for this notice.
#include "app/screen_cut_notice.h"

namespace tarvo {

const char* PalmtopScreenCutNoticeIn(UserLanguage) { return nullptr; }

}  // namespace tarvo
