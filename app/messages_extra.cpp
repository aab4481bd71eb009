// The texts beyond the program's own, for a machine that has room for them:
// the English twins and usage, the lines that name a failure's cause and the
// fallback notices in both languages, the system's reasons in Japanese.
#include <cerrno>
#include <cstring>

#include "app/messages.h"

namespace tarvo {
namespace {

// In the order of FailureCause; None has no line.
const char* const JapaneseCauses[FailureCauseCount] = {
    nullptr,
    CauseNoInput,
    CauseNoOutput,
    CauseNoClipboardText,
    CauseEmptyText,
    CauseFileUnreadable,
    CauseNoInputFileName,
    CauseInputIsOutput,
    CauseTextTooLong,
    CauseTextOverVersion,
    CauseVersionNotWritten,
    CauseTextNeedsVersion39,
    CauseNoOutputFileName,
    CauseFileNotWritten,
    CauseImageToTerminal,
};
const char* const EnglishCauses[FailureCauseCount] = {
    nullptr,
    CauseNoInputEnglish,
    CauseNoOutputEnglish,
    CauseNoClipboardTextEnglish,
    CauseEmptyTextEnglish,
    CauseFileUnreadableEnglish,
    CauseNoInputFileNameEnglish,
    CauseInputIsOutputEnglish,
    CauseTextTooLongEnglish,
    CauseTextOverVersionEnglish,
    CauseVersionNotWrittenEnglish,
    CauseTextNeedsVersion39English,
    CauseNoOutputFileNameEnglish,
    CauseFileNotWrittenEnglish,
    CauseImageToTerminalEnglish,
};

// In the order of FallbackNotice.
const char* const JapaneseNotices[FallbackNoticeCount] = {
    NoticeModuleSizeFallback, NoticeLevelFallback,   NoticeVersionFallback,
    NoticeMaskFallback,       NoticeExtendIgnored,   NoticeImageFormatFallback,
};
const char* const EnglishNotices[FallbackNoticeCount] = {
    NoticeModuleSizeFallbackEnglish, NoticeLevelFallbackEnglish,   NoticeVersionFallbackEnglish,
    NoticeMaskFallbackEnglish,       NoticeExtendIgnoredEnglish,   NoticeImageFormatFallbackEnglish,
};

struct JapaneseReason {
  int nErrorNumber;
  const char* text;
};
const JapaneseReason JapaneseReasons[] = {
    {ENOENT, ReasonNoSuchFile},    {EACCES, ReasonAccessDenied}, {EPERM, ReasonAccessDenied},
    {ENOSPC, ReasonNoSpace},       {EISDIR, ReasonIsFolder},     {ENOTDIR, ReasonNotFolder},
    {EROFS, ReasonReadOnly},       {EDQUOT, ReasonQuota},        {EFBIG, ReasonTooLarge},
    {EIO, ReasonInputOutput},      {ENAMETOOLONG, ReasonNameTooLong}, {ELOOP, ReasonTooManyLinks},
    {EBUSY, ReasonBusy},           {ETXTBSY, ReasonBusy},
};

}  // namespace

const ExtraTexts ExtraTextsOfBuild = {MessageTwins,
                                      MessageTwinCount,
                                      UsageLinesEnglish,
                                      UsageLineCountEnglish,
                                      {JapaneseCauses, EnglishCauses},
                                      {JapaneseNotices, EnglishNotices}};

// The machine words its reasons as strerror does; the one that reads the
// same is the reason's number.
const char* SystemReasonIn(UserLanguage language, const char* reason) {
  if (language != UserLanguage::Japanese) return reason;
  for (const JapaneseReason& known : JapaneseReasons) {
    if (std::strcmp(std::strerror(known.nErrorNumber), reason) == 0) return known.text;
  }
  return reason;
}

}  // namespace tarvo
