// The settings of one run: every option value, the assembled source text and
// the language of the messages.
#pragma once

#include <cstdint>

#include "platform/same_file.h"
#include "platform/user_language.h"

namespace tarvo {

// Bits of nOutputFlags.
constexpr int16_t OutputBmpFile = 1;
constexpr int16_t OutputCgaScreen = 2;

// The longest source text nSourceLength holds.
constexpr int32_t MaxSourceLength = 32767;

// The initial values are fixed at build time.
struct RunSettings {
  int16_t nEccLevel = 1;            // EccLevel: 0 L, 1 M, 2 Q, 3 H
  int16_t nRequestedVersion = 0;    // 1-40, or 0 for the smallest that fits
  int16_t bAutoExtend = 1;          // a larger version may be taken than the one requested
  int16_t nRequestedMask = -1;      // 0-7, or -1 to choose by penalty
  int16_t nModuleSize = 4;          // pixels per module side
  char* pszSourceText = nullptr;    // heap, owned by the driver
  int16_t nSourceLength = 0;
  int16_t bReverse = 0;             // light on dark
  int16_t nTagKind = 0;             // mail-launch tag: 0 none, 1 AU, 2 DoCoMo
  int16_t bDebug = 0;
  int16_t nOutputFlags = 0;         // OutputBmpFile | OutputCgaScreen
  char chInputKind = 0;             // 'T', 'F', 'B', 'G', or 0
  char chTagMarker = 0;             // 'K' once a tag option was seen
  const char* pszInputArg = nullptr;  // into the argument vector: text or file name
  // Into the argument vector, which lives for the whole run, so any name the
  // command line carries fits whole.
  const char* pszOutputFile = "";
  // 1 when the source text must not be encoded: longer than nSourceLength
  // holds, or from an input file that could not be read.
  int16_t bSourceRefused = 0;
  // Nonzero when the input file could not be opened or read: the machine's
  // code for why (TextFileErrorText).
  int16_t nInputErrorCode = 0;
  // The input file as it was read, for the refusal to write over it.
  InputFileIdentity inputFile;
  // The language of the messages, chosen once at the start of the run.
  UserLanguage eLanguage = UserLanguage::Japanese;
};

}  // namespace tarvo
