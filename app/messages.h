// Every text the program prints, and the choice among them by language. The
// texts themselves stand in app/messages.catalogue; the build makes
// app/messages_catalogue.h and the two files that define them from it.
// Japanese texts are code-page-932 (Shift_JIS) bytes.
#pragma once

#include <cstdint>

#include "app/messages_catalogue.h"
#include "platform/user_language.h"

namespace tarvo {

// A message of the program's own language and its English twin.
struct MessageTwin {
  const char* japanese;
  const char* english;
};
// Every catalogue entry with one Japanese and one English text; defined with
// the English texts, so only a build that carries them links it.
extern const MessageTwin MessageTwins[];
extern const int16_t MessageTwinCount;

// Why a run ended without a symbol, where a line names more than the
// program's own message does.
enum class FailureCause : int16_t {
  None = 0,
  NoInput,                // no input option
  NoOutput,               // neither /OF nor /OC
  NoClipboardText,        // the clipboard gave no text
  EmptyText,              // the source text has no byte
  FileUnreadable,         // format: the file name, the system's reason
  NoInputFileName,        // /IF with nothing after it
  InputIsOutput,          // /OF names the file of /IF
  TextTooLong,            // no version up to 40 holds the text at its level
  TextOverVersion,        // format: the version asked for, which /EN keeps
  VersionNotWritten,      // /V39 or /V40 asked for
  TextNeedsVersion39,     // the smallest version that holds the text is 39 or 40
  NoOutputFileName,       // /OF with nothing after it
  FileNotWritten,         // format: the file name, the system's reason
  ImageToTerminal,        // a BMP or PNG file's bytes would reach a terminal
};
constexpr int16_t FailureCauseCount = 15;

// An option value that falls back or an option that changes nothing; each
// notice's format takes the argument as given.
enum class FallbackNotice : int16_t {
  ModuleSize = 0,  // /S outside 1-20: 2
  Level,           // /L outside 0-3: M
  Version,         // /V outside 1-40: automatic
  Mask,            // /M outside 0-7: chosen by penalty
  ExtendIgnored,   // /E with neither N nor Y
  ImageFormat,     // an extension of no format: BMP
};
constexpr int16_t FallbackNoticeCount = 6;

// The texts beyond the program's own that this build carries: the English
// twins and usage, and in both languages the lines of the causes and the
// notices (indexed by UserLanguage, then FailureCause or FallbackNotice; null
// for FailureCause::None). A build whose machine has no room for them (its
// one data segment) carries none: all null.
struct ExtraTexts {
  const MessageTwin* pTwins;
  int16_t nTwinCount;
  const char* const* ppUsageLines;
  int16_t nUsageLineCount;
  const char* const* ppCauseMessages[2];
  const char* const* ppNotices[2];
};
extern const ExtraTexts ExtraTextsOfBuild;

// The message as the user reads it: its English twin when the language is
// English and MessageTwins has one, else the message itself (the trace
// lines and the English diagnostics have no twin).
const char* InLanguage(UserLanguage language, const char* message);
// The usage lines in the language, and how many there are.
const char* const* UsageLinesIn(UserLanguage language, int16_t& count);
// The line that names the cause in the language, or null: for None, or in a
// build without these lines.
const char* CauseMessageIn(UserLanguage language, FailureCause cause);
// The notice in the language, or null in a build without notices.
const char* FallbackNoticeIn(UserLanguage language, FallbackNotice notice);
// The system's reason for a failure (as the C library words it in English,
// "No such file or directory") in the language: Japanese for the common
// reasons, else as it stands.
const char* SystemReasonIn(UserLanguage language, const char* reason);

}  // namespace tarvo
