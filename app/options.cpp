/*
 * Turns command-line arguments into changes of RunSettings, one argument per CheckCommandlineParam
 * call. The letter after the slash picks the option; numeric options go through InRangeOr and
 * ReadOptionNumber, while input, tag and output options read a second letter. Settings are
 * overwritten in call order, so a later argument wins, except that output flags add up.
 * FirstInfoRequest and HintMistake only look at the arguments and leave the settings alone.
 */
#include "app/options.h"
#include "app/options_internal.h"

#include <cstring>

#include "app/hints.h"
#include "app/image_file.h"
#include "app/messages.h"
#include "app/source_text.h"

namespace tarvo {
namespace {

// Option letters are the same in either case; only ASCII letters fold.
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The notice that an argument's value fell back, or that the argument
// changes nothing; a build without notices says none.
void SayFallback(const RunSettings& settings, Console& console, FallbackNotice notice, const char* argument) {
  const char* format = FallbackNoticeIn(settings.eLanguage, notice);
  if (format != nullptr) ConsolePrint(console.Notices(), format, argument);
}

// The option's number where it lies in low-high, else the fallback, said aloud.
int16_t InRangeOr(const RunSettings& settings, Console& console, const char* argument, int16_t low, int16_t high,
                  int16_t fallback, FallbackNotice notice) {
  // Skips the slash and the letter, so "/S5" reads 5. Without digits the value is 0, which /L and
  // /M accept and /S and /V send to the fallback.
  const int16_t value = ReadOptionNumber(argument + 2);
  if (value >= low && value <= high) return value;
  SayFallback(settings, console, notice, argument);
  return fallback;
}

// The zero byte is not in the set, so a loop skipping white space stops at the end of the text.
int16_t IsWhiteSpace(char c) {
  return (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ') ? 1 : 0;
}

void CheckInputOption(RunSettings& settings, const char* argument) {
  switch (FoldCase(argument[2])) {
    case 'T':
      settings.chInputKind = 'T';
      // Points into the argument itself, so the argument vector must outlive the settings; a bare
      // "/IT" gives an empty text.
      settings.pszInputArg = argument + 3;
      break;
    case 'F':
      settings.chInputKind = 'F';
      settings.pszInputArg = argument + 3;
      break;
    case 'B':
      settings.chInputKind = 'B';
      break;
    case 'G':
      settings.chInputKind = 'G';
      break;
    default:
      break;
  }
}

void CheckTagOption(RunSettings& settings, const char* argument) {
  switch (FoldCase(argument[2])) {
    case 'A':
      // Marker and kind are set together because BuildTags adds a tag only when the marker is 'K'.
      settings.chTagMarker = 'K';
      settings.nTagKind = TagAu;
      break;
    case 'D':
      settings.chTagMarker = 'K';
      settings.nTagKind = TagDocomo;
      break;
    default:
      break;
  }
}

void CheckOutputOption(RunSettings& settings, Console& console, const char* argument) {
  switch (FoldCase(argument[2])) {
    case 'C':
      // Or-ed in, so /OC and /OF can both hold in one run.
      settings.nOutputFlags = static_cast<int16_t>(settings.nOutputFlags | OutputCgaScreen);
      break;
    case 'F':
      settings.pszOutputFile = argument + 3;
      settings.nOutputFlags = static_cast<int16_t>(settings.nOutputFlags | OutputBmpFile);
      if (ImageNameFallsBackToBmp(settings.pszOutputFile)) {
        SayFallback(settings, console, FallbackNotice::ImageFormat, argument);
      }
      break;
    default:
      break;
  }
}

// An input or output option that takes the rest of its argument as its value.
bool TakesValue(const char* argument) {
  // The zero check comes first because a lone "/" has no third character to read.
  if (argument[0] != '/' || argument[1] == '\0') return false;
  const char option = FoldCase(argument[1]);
  const char kind = FoldCase(argument[2]);
  return (option == 'I' && (kind == 'T' || kind == 'F')) || (option == 'O' && kind == 'F');
}

// A word that is neither an option nor empty: a value given apart.
bool IsPlainWord(const char* argument) { return argument[0] != '\0' && argument[0] != '/' && argument[0] != '-'; }

}  // namespace

InfoRequest FirstInfoRequest(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const InfoRequest request = InfoRequestOf(argv[i]);
    if (request != InfoRequest::None) return request;
  }
  return InfoRequest::None;
}

InfoRequest InfoRequestOf(const char* argument) {
  if (std::strcmp(argument, "/?") == 0 || std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
    return InfoRequest::Usage;
  }
  if (std::strcmp(argument, "--version") == 0) return InfoRequest::Version;
  return InfoRequest::None;
}

int16_t ReadOptionNumber(const char* text) {
  const char* p = text;
  while (IsWhiteSpace(*p)) ++p;
  bool negative = false;
  // Steps past either sign but notes only the minus.
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  // Unsigned negation keeps wrap-around defined: "-1" becomes 0xFFFFFFFF, whose low half 65535
  // less 65536 returns -1. Likewise "65541" returns 5.
  if (negative) value = 0u - value;
  const uint32_t low = value & 0xFFFFu;
  return static_cast<int16_t>(low >= 0x8000u ? static_cast<int32_t>(low) - 0x10000 : static_cast<int32_t>(low));
}

void CheckCommandlineParam(RunSettings& settings, Console& console, const char* argument) {
  // Comes before the switch, so /D itself is not traced by the call that first turns tracing on,
  // only the arguments after it.
  if (settings.bDebug == 1) ConsolePrint(console, TraceCheckCommandlineParam, argument);
  if (argument[0] != '/') return;
  switch (FoldCase(argument[1])) {
    case 'D':
      settings.bDebug = 1;
      break;
    case 'E':
      // Auto-extension can only be switched off; /EY keeps it.
      if (FoldCase(argument[2]) == 'N') {
        settings.bAutoExtend = 0;
      } else if (FoldCase(argument[2]) != 'Y') {
        SayFallback(settings, console, FallbackNotice::ExtendIgnored, argument);
      }
      break;
    case 'I':
      CheckInputOption(settings, argument);
      break;
    case 'K':
      CheckTagOption(settings, argument);
      break;
    case 'L':
      settings.nEccLevel = InRangeOr(settings, console, argument, 0, 3, 1, FallbackNotice::Level);
      break;
    case 'M':
      // An out-of-range mask such as /M9 gives -1, the choice by penalty.
      settings.nRequestedMask = InRangeOr(settings, console, argument, 0, 7, -1, FallbackNotice::Mask);
      break;
    case 'O':
      CheckOutputOption(settings, console, argument);
      break;
    case 'R':
      settings.bReverse = 1;
      break;
    case 'S':
      // The fallback differs from the initial value: /S99 gives 2, while a run without /S keeps 4.
      settings.nModuleSize = InRangeOr(settings, console, argument, 1, 20, 2, FallbackNotice::ModuleSize);
      break;
    case 'V':
      settings.nRequestedVersion = InRangeOr(settings, console, argument, 1, 40, 0, FallbackNotice::Version);
      break;
    default:
      break;
  }
}

// The caller keeps dashHinted from call to call, starting at false.
void HintMistake(const RunSettings& settings, Console& console, int argc, const char* const* argv, int index,
                 bool& dashHinted) {
  const HintTexts* hints = HintsIn(settings.eLanguage);
  if (hints == nullptr) return;
  const char* argument = argv[index];
  Console& notices = console.Notices();
  // A lone "-" gets no hint.
  if (argument[0] == '-' && argument[1] != '\0') {
    if (!dashHinted) ConsoleWrite(notices, hints->optionsStartWithSlash);
    dashHinted = true;
  } else if (TakesValue(argument) && argument[3] == '\0' && index + 1 < argc && IsPlainWord(argv[index + 1])) {
    // Reached only when the option ends right after its second letter and a plain word follows;
    // "/IT /R" gets no hint.
    ConsolePrint(notices, hints->valueWithoutSpace, argument, argv[index + 1]);
  }
}

}  // namespace tarvo
