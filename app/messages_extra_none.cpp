// A machine whose one data segment has no room for texts beyond the
// program's own (MS-DOS, whose user always reads Japanese) carries none: no
// English, no lines that name a cause, no notices.
#include "app/messages.h"

namespace tarvo {

const ExtraTexts ExtraTextsOfBuild = {nullptr, 0, nullptr, 0, {nullptr, nullptr}, {nullptr, nullptr}};

const char* SystemReasonIn(UserLanguage, const char* reason) { return reason; }

}  // namespace tarvo
