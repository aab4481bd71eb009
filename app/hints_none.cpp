// A machine whose one data segment has no room for the hint texts (MS-DOS)
// gives no hints.
#include "app/hints.h"

namespace tarvo {

const HintTexts* HintsIn(UserLanguage) { return nullptr; }

}  // namespace tarvo
