// Builds the one source text of the run: the optional mail-launch tag around
// a body from the command line, a text file or the clipboard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/run_settings.h"
#include "platform/clipboard.h"
#include "platform/console.h"
#include "platform/system_manager.h"

namespace tarvo {

constexpr int16_t TagPrefixBytes = 100;
constexpr int16_t TagSuffixBytes = 10;
// The clipboard text with its tags may have this many bytes.
constexpr int16_t MaxClipboardSourceLength = 2048;
// An input file is read through a line buffer of this size.
constexpr int16_t LineBufferBytes = 100;

// Tag kinds of RunSettings::nTagKind.
constexpr int16_t TagNone = 0;
constexpr int16_t TagAu = 1;
constexpr int16_t TagDocomo = 2;

// The run's static text buffers.
struct SourceBuffers {
  char szTagPrefix[TagPrefixBytes] = {};
  char szTagSuffix[TagSuffixBytes] = {};
  char szClipboardText[ClipboardBufferBytes] = {};
};

// Fills pszSourceText and nSourceLength according to chInputKind and the tag.
void AssembleSourceText(RunSettings& settings, SourceBuffers& buffers, Console& console,
                        SystemManager& systemManager);

// The source text from the body given on the command line.
void DecodeCommandlineText(RunSettings& settings, Console& console, const char* text, const char* prefix,
                           const char* suffix);

// The source text from a text file; returns nSourceLength.
int16_t ReadSourceFile(RunSettings& settings, Console& console, const char* fileName, const char* prefix,
                       const char* suffix);

// The file's size in bytes learnt by seeking to its end; 0 when it cannot be
// opened, -1 when it cannot be sought (a pipe).
int32_t QueryFileSize(const char* fileName);

// Every CR and LF of the text becomes a space; returns the text's length.
int16_t FoldLineBreaks(char* text);

// A heap block of size bytes, all zero; null for size 0 or a failed allocation.
// The caller frees it with std::free.
char* AllocZeroed(size_t size);

}  // namespace tarvo
