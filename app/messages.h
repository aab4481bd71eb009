// Every text the program prints. Japanese texts are code-page-932 (Shift_JIS) bytes.
#pragma once

#include <cstdint>

#include "platform/user_language.h"

namespace tarvo {

// Japanese result messages; they end without a line feed.
extern const char MessageMissingParameters[];
extern const char MessageMissingInputOrOutput[];
extern const char MessageCapacityOver[];
extern const char MessageSaveFailed[];
extern const char MessageClipboardOver[];
// Memory ran out for the source text; format: the text's length in bytes.
// Ends with a space and a line feed.
extern const char MessageNotEnoughMemory[];
// Shown on the terminal beside a picture cut at the screen's edge; format: the
// largest module size whose image fits the screen. Ends with a line feed.
extern const char NoticeScreenCut[];
// Shown on the terminal in place of a picture it cannot hold; format: the
// columns and the rows the picture needs. Ends with a line feed.
extern const char NoticeTerminalTooSmall[];
// The line on the terminal after the picture. Ends with a line feed.
extern const char PromptKeyEndsRun[];
// Said on standard error by a screen run without a controlling terminal.
// Ends with a line feed.
extern const char NoticeNoTerminal[];

// One dark module of the console preview; a light one is two spaces.
extern const char PreviewDarkModule[];
extern const char PreviewLightModule[];

constexpr int16_t UsageLineCount = 19;  // the program's own usage
constexpr int16_t ReleaseHistoryLineCount = 24;
extern const char* const UsageLines[UsageLineCount];
extern const char* const ReleaseHistoryLines[ReleaseHistoryLineCount];

// The one line of --version: the name and the version of the usage text.
extern const char VersionLine[];

// A message of the program's own language and its English twin.
struct MessageTwin {
  const char* japanese;
  const char* english;
};

// Why a run ended without a symbol, where English names more than the
// program's own message does.
enum class FailureCause : int16_t {
  None = 0,
  NoInput,          // no input option
  NoOutput,         // neither /OF nor /OC
  NoClipboardText,  // the clipboard gave no text
  EmptyText,        // the source text has no byte
  FileUnreadable,   // format: the file name, the system's reason
  InputIsOutput,    // /OF names the file of /IF
};
constexpr int16_t FailureCauseCount = 7;

// The English texts this build carries: the twins, the English usage and
// the messages of the causes (null for None); a build whose machine always
// answers Japanese carries none (0, null).
struct EnglishTexts {
  const MessageTwin* pTwins;
  int16_t nTwinCount;
  const char* const* ppUsageLines;
  int16_t nUsageLineCount;
  const char* const* ppCauseMessages;
};
extern const EnglishTexts EnglishTextsOfBuild;

// The message as the user reads it: its English twin when the language is
// English and MessageTwins has one, else the message itself (the trace
// lines and the English diagnostics have no twin).
const char* InLanguage(UserLanguage language, const char* message);
// The usage lines in the language, and how many there are.
const char* const* UsageLinesIn(UserLanguage language, int16_t& count);
// The English message of the cause, or null: in another language, for None,
// or in a build without English.
const char* CauseMessageIn(UserLanguage language, FailureCause cause);

// English diagnostics; they end with a space and a line feed. They read the
// same in every language.
extern const char DiagnosticErrorCapacity[];
extern const char DiagnosticMatrixSizeOver[];
extern const char DiagnosticBitmapError[];
extern const char DiagnosticCantOpen[];          // format: the file name
extern const char DiagnosticFileTotalSizeOver[];

// Trace lines of the debug switch; the formats take the values named beside them.
extern const char TraceMain01a[];                // source text
extern const char TraceMain01b[];                // output file name
extern const char TraceMain02[];
extern const char TraceMain03[];
extern const char TraceMain04[];
extern const char TraceMain05[];
extern const char TraceMain06[];
extern const char TraceMain07[];
extern const char TraceCheckCommandlineParam[];  // the argument
extern const char TraceDecodeCommandlineText[];  // length, source text
extern const char TraceFilePiece[];              // one piece of the input file
extern const char TraceSaveImage01[];
extern const char TraceSaveImage02[];
extern const char TraceSaveImage03[];            // output file name
extern const char TraceNullText[];               // stands for a text not built yet
extern const char LineFeed[];

}  // namespace tarvo
