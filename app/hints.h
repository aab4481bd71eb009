// The hints for arguments that look like a mistaken option, in the run's
// language; they end with a line feed.
#pragma once

#include "platform/user_language.h"

namespace tarvo {

struct HintTexts {
  const char* valueWithoutSpace;      // format: the option as given, the word after it
  const char* optionsStartWithSlash;  // for a word that starts with '-'
};

// The hints in the language, or null in a build that gives none: on MS-DOS
// the one data segment has no room for them.
const HintTexts* HintsIn(UserLanguage language);

}  // namespace tarvo
