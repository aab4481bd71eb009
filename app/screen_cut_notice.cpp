/*
 * Picks the cut-screen notice by language; any language but English gets NoticeScreenCut.
 */
#include "app/screen_cut_notice.h"

#include "app/messages.h"

namespace tarvo {

const char* PalmtopScreenCutNoticeIn(UserLanguage language) {
  return language == UserLanguage::English ? NoticeScreenCutEnglish : NoticeScreenCut;
}

}  // namespace tarvo
