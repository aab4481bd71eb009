#include "app/screen_cut_notice.h"

namespace tarvo {
namespace {

// パームトップの画面640x200では画像が切れます。/S%d以下なら全体が収まります。\n
const char NoticePalmtopScreenCut[] = "\x83\x70\x81\x5b\x83\x80\x83\x67\x83\x62\x83\x76\x82\xcc\x89\xe6\x96\xca" "640x200\x82\xc5\x82\xcd\x89\xe6\x91\x9c\x82\xaa\x90\xd8\x82\xea\x82\xdc\x82\xb7\x81\x42/S%d\x88\xc8\x89\xba\x82\xc8\x82\xe7\x91\x53\x91\xcc\x82\xaa\x8e\xfb\x82\xdc\x82\xe8\x82\xdc\x82\xb7\x81\x42\n";
const char NoticePalmtopScreenCutEnglish[] =
    "The palmtop's 640x200 screen would cut this image; with /S%d or less it fits there whole.\n";

}  // namespace

const char* PalmtopScreenCutNoticeIn(UserLanguage language) {
  return language == UserLanguage::English ? NoticePalmtopScreenCutEnglish : NoticePalmtopScreenCut;
}

}  // namespace tarvo
