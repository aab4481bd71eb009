// The hint texts of a machine that gives hints; the texts are the catalogue's.
#include "app/hints.h"

#include "app/messages.h"

namespace tarvo {
namespace {

const HintTexts JapaneseHints = {HintValueWithoutSpace, HintOptionsStartWithSlash};
const HintTexts EnglishHints = {HintValueWithoutSpaceEnglish, HintOptionsStartWithSlashEnglish};

}  // namespace

const HintTexts* HintsIn(UserLanguage language) {
  return language == UserLanguage::English ? &EnglishHints : &JapaneseHints;
}

}  // namespace tarvo
