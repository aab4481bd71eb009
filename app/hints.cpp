// The hint texts of a machine that gives hints. Japanese texts are
// code-page-932 (Shift_JIS) bytes, with the readable text above each.
#include "app/hints.h"

namespace tarvo {
namespace {

const HintTexts JapaneseHints = {
    // ヒント：値はオプションの文字のすぐ後に空白なしで続けます：%s%s\n
    "\x83\x71\x83\x93\x83\x67\x81\x46\x92\x6c\x82\xcd\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x82\xcc\x95\xb6\x8e\x9a\x82\xcc\x82\xb7\x82\xae\x8c\xe3\x82\xc9\x8b\xf3\x94\x92\x82\xc8\x82\xb5\x82\xc5\x91\xb1\x82\xaf\x82\xdc\x82\xb7\x81\x46%s%s\n",
    // ヒント：オプションは / で始まります。--help を参照してください。\n
    "\x83\x71\x83\x93\x83\x67\x81\x46\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x82\xcd / \x82\xc5\x8e\x6e\x82\xdc\x82\xe8\x82\xdc\x82\xb7\x81\x42--help \x82\xf0\x8e\x51\x8f\xc6\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42\n",
};

const HintTexts EnglishHints = {
    "Hint: the value follows the option letters without a space: %s%s\n",
    "Hint: options start with /; see --help\n",
};

}  // namespace

const HintTexts* HintsIn(UserLanguage language) {
  return language == UserLanguage::English ? &EnglishHints : &JapaneseHints;
}

}  // namespace tarvo
