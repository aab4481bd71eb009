// Builds the one source text of the run: the optional mail-launch tag around
// a body from the command line, a text file or the clipboard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/run_settings.h"
#include "platform/clipboard.h"
#include "platform/console.h"
#include "platform/system_manager.h"
#include "platform/text_file.h"

namespace tarvo {

constexpr int16_t TagPrefixBytes = 100;
constexpr int16_t TagSuffixBytes = 10;
// The clipboard text with its tags may have this many bytes.
constexpr int16_t MaxClipboardSourceLength = 2048;
// An input file is read through a line buffer of this size.
constexpr int16_t LineBufferBytes = 100;
// An input file is read up to this many bytes, carriage returns and zero
// bytes included; one holding more is refused like a text no symbol holds.
constexpr uint32_t MaxInputFileBytes = 1048576;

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

// The size in bytes of the open input file, taken from its handle; -1 for a
// pipe or a device, which is read to its end.
int32_t QueryFileSize(const TextFile& file);

// Every CR and LF of the text becomes a space; returns the text's length.
int16_t FoldLineBreaks(char* text);

// A heap block of size bytes, all zero; null for size 0 or a failed allocation.
// The caller frees it with std::free.
char* AllocZeroed(size_t size);

}  // namespace tarvo
