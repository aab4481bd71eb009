// The English texts one by one, for the file that holds them and its tests.
#pragma once

#include "app/messages.h"

namespace tarvo {

// English twins of the messages and the usage, printed in their place when
// the user's language is English: plain printable ASCII, so that they read
// the same in every character set. The result messages end with a line feed.
extern const char MessageMissingParametersEnglish[];
extern const char MessageMissingInputOrOutputEnglish[];
extern const char MessageCapacityOverEnglish[];
extern const char MessageSaveFailedEnglish[];
extern const char MessageClipboardOverEnglish[];
extern const char MessageNotEnoughMemoryEnglish[];
extern const char NoticeScreenCutEnglish[];
extern const char NoticeTerminalTooSmallEnglish[];
extern const char PromptKeyEndsRunEnglish[];
extern const char NoticeNoTerminalEnglish[];
// The usage of the Linux program.
constexpr int16_t UsageLineCountEnglish = 26;
extern const char* const UsageLinesEnglish[UsageLineCountEnglish];
// Indexed by FailureCause; null for None.
extern const char* const CauseMessagesEnglish[FailureCauseCount];

// One row per message with a twin: a new message with a twin is one more row.
extern const MessageTwin MessageTwins[];
extern const int16_t MessageTwinCount;

}  // namespace tarvo
