// A machine whose user reads only the program's own language carries no
// English twins: on MS-DOS the 64 KB data segment has no room for texts that
// are never shown.
#include "app/messages.h"

namespace tarvo {

const EnglishTexts EnglishTextsOfBuild = {nullptr, 0, nullptr, 0, nullptr};

}  // namespace tarvo
