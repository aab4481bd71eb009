// The choice of a text by language; the texts are the catalogue's.
#include "app/messages.h"

namespace tarvo {
namespace {

int16_t IndexOf(UserLanguage language) { return language == UserLanguage::English ? 1 : 0; }

}  // namespace

// Finds the twin by the address of the message, not by its characters: a caller must pass the
// catalogue's own array, as a copy of the text would come back untranslated.
const char* InLanguage(UserLanguage language, const char* message) {
  if (language != UserLanguage::English) return message;
  for (int16_t i = 0; i < ExtraTextsOfBuild.nTwinCount; ++i) {
    if (ExtraTextsOfBuild.pTwins[i].japanese == message) return ExtraTextsOfBuild.pTwins[i].english;
  }
  return message;
}

const char* const* UsageLinesIn(UserLanguage language, int16_t& count) {
  // The lines and their count must come from the same table, so a build without English usage
  // lines takes both from the program's own.
  if (language != UserLanguage::English || ExtraTextsOfBuild.ppUsageLines == nullptr) {
    count = UsageLineCount;
    return UsageLines;
  }
  count = ExtraTextsOfBuild.nUsageLineCount;
  return ExtraTextsOfBuild.ppUsageLines;
}

// The cause is the index and is not checked against a bound, so a table needs FailureCauseCount
// entries.
const char* CauseMessageIn(UserLanguage language, FailureCause cause) {
  const char* const* messages = ExtraTextsOfBuild.ppCauseMessages[IndexOf(language)];
  return messages == nullptr ? nullptr : messages[static_cast<int16_t>(cause)];
}

const char* FallbackNoticeIn(UserLanguage language, FallbackNotice notice) {
  const char* const* notices = ExtraTextsOfBuild.ppNotices[IndexOf(language)];
  return notices == nullptr ? nullptr : notices[static_cast<int16_t>(notice)];
}

}  // namespace tarvo
