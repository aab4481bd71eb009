#include "app/source_text.h"

#include <cstdlib>
#include <cstring>

#include "app/messages.h"
#include "platform/text_file.h"

namespace tarvo {
namespace {

// "MAILTO:" with its line feed, then "BODY:"; no suffix.
constexpr char AuPrefix[] = "MAILTO:\nBODY:";
constexpr char DocomoPrefix[] = "MATMSG:TO:;SUB:;BODY:";
constexpr char DocomoSuffix[] = ";;";
constexpr char ClipboardTextName[] = "TEXT";
constexpr char ClipboardGledbinName[] = "GLEDBIN";

void BuildTags(const RunSettings& settings, SourceBuffers& buffers) {
  if (settings.chTagMarker != 'K') return;
  if (settings.nTagKind == TagAu) {
    std::memcpy(buffers.szTagPrefix, AuPrefix, sizeof AuPrefix);
  } else if (settings.nTagKind == TagDocomo) {
    std::memcpy(buffers.szTagPrefix, DocomoPrefix, sizeof DocomoPrefix);
    std::memcpy(buffers.szTagSuffix, DocomoSuffix, sizeof DocomoSuffix);
  }
}

// Prefix, body and suffix one after the other into a new zero-terminated block.
char* JoinSourceText(const char* prefix, size_t prefixLength, const char* body, size_t bodyLength,
                     const char* suffix, size_t suffixLength) {
  char* text = AllocZeroed(prefixLength + bodyLength + suffixLength + 1);
  if (text == nullptr) return nullptr;
  std::memcpy(text, prefix, prefixLength);
  std::memcpy(text + prefixLength, body, bodyLength);
  std::memcpy(text + prefixLength + bodyLength, suffix, suffixLength);
  return text;
}

// lengthFound is the length of the representation as the clipboard reported
// it; one longer than the buffer holds was not read and is refused whole.
void AssembleClipboardText(RunSettings& settings, const SourceBuffers& buffers, Console& console,
                           uint16_t lengthFound) {
  const char* body = buffers.szClipboardText;
  const size_t bodyLength =
      lengthFound > MaxClipboardDataBytes ? lengthFound : strnlen(body, sizeof buffers.szClipboardText);
  const size_t prefixLength = std::strlen(buffers.szTagPrefix);
  const size_t suffixLength = std::strlen(buffers.szTagSuffix);
  const size_t length = bodyLength + prefixLength + suffixLength;
  // A refused length may pass what nSourceLength holds; no text is made then.
  const size_t storable = static_cast<size_t>(MaxSourceLength);
  settings.nSourceLength = static_cast<int16_t>(length < storable ? length : storable);
  if (lengthFound > MaxClipboardDataBytes || length > static_cast<size_t>(MaxClipboardSourceLength)) {
    ConsoleWrite(console, InLanguage(settings.eLanguage, MessageClipboardOver));
    return;
  }
  if (length == 0) return;
  settings.pszSourceText =
      JoinSourceText(buffers.szTagPrefix, prefixLength, body, bodyLength, buffers.szTagSuffix, suffixLength);
}

// A failed import leaves the buffer as it was, all zero at start, which
// counts as an empty text. Returns the length the clipboard reported.
uint16_t ImportClipboardSource(SourceBuffers& buffers, Console& console, SystemManager& systemManager,
                               const char* name) {
  uint16_t lengthFound = 0;
  ImportClipboard(systemManager, console, name, buffers.szClipboardText, lengthFound);
  return lengthFound;
}

// Source texts that do not fit nSourceLength are kept out of the encoder.
int16_t StoredSourceLength(RunSettings& settings, size_t length) {
  if (length > static_cast<size_t>(MaxSourceLength)) {
    settings.bSourceRefused = 1;
    return 0;
  }
  return static_cast<int16_t>(length);
}

// Body bytes to make room for: the file's size where it has one, else as many
// as the longest source text could hold; never more than the reader takes.
size_t BodyCapacity(int32_t fileSize, uint32_t byteLimit) {
  const uint32_t most = byteLimit < static_cast<uint32_t>(MaxSourceLength) ? byteLimit
                                                                           : static_cast<uint32_t>(MaxSourceLength);
  if (fileSize > 0 && static_cast<uint32_t>(fileSize) <= most) return static_cast<size_t>(fileSize);
  return static_cast<size_t>(most);
}

// Appends the file piece by piece behind the prefix already in text. Returns
// the new length; sets bSourceRefused when the file cannot be read whole.
size_t AppendFilePieces(RunSettings& settings, Console& console, TextFile& file, const char* fileName,
                        char* text, size_t length, size_t capacity, size_t suffixLength) {
  char piece[LineBufferBytes];
  for (;;) {
    const int16_t delivered = ReadTextPiece(file, piece, LineBufferBytes);
    if (delivered == 0) break;
    if (delivered < 0) {
      ConsolePrint(console, DiagnosticCantOpen, fileName);
      settings.bSourceRefused = 1;
      break;
    }
    // A zero byte ends the piece; the source text never holds one.
    const size_t pieceLength = strnlen(piece, static_cast<size_t>(delivered));
    if (settings.nTagKind == TagAu && pieceLength > 0 && piece[pieceLength - 1] == '\n') {
      piece[pieceLength - 1] = ' ';
    }
    if (length + pieceLength + suffixLength > static_cast<size_t>(MaxSourceLength)) {
      settings.bSourceRefused = 1;
      break;
    }
    // Only a file that grew after its size was learnt can pass the capacity.
    if (length + pieceLength + suffixLength + 1 > capacity) {
      ConsoleWrite(console, DiagnosticFileTotalSizeOver);
      break;
    }
    std::memcpy(text + length, piece, pieceLength);
    length += pieceLength;
    if (settings.bDebug == 1) ConsolePrint(console, TraceFilePiece, piece);
  }
  return length;
}

}  // namespace

void AssembleSourceText(RunSettings& settings, SourceBuffers& buffers, Console& console,
                        SystemManager& systemManager) {
  BuildTags(settings, buffers);
  switch (settings.chInputKind) {
    case 'F':
      ReadSourceFile(settings, console, settings.pszInputArg, buffers.szTagPrefix, buffers.szTagSuffix);
      break;
    case 'T':
      DecodeCommandlineText(settings, console, settings.pszInputArg, buffers.szTagPrefix, buffers.szTagSuffix);
      break;
    case 'B': {
      const uint16_t lengthFound = ImportClipboardSource(buffers, console, systemManager, ClipboardTextName);
      AssembleClipboardText(settings, buffers, console, lengthFound);
      break;
    }
    case 'G': {
      const uint16_t lengthFound = ImportClipboardSource(buffers, console, systemManager, ClipboardGledbinName);
      if (settings.nTagKind == TagAu) FoldLineBreaks(buffers.szClipboardText);
      AssembleClipboardText(settings, buffers, console, lengthFound);
      break;
    }
    default:
      break;
  }
}

void DecodeCommandlineText(RunSettings& settings, Console& console, const char* text, const char* prefix,
                           const char* suffix) {
  const size_t prefixLength = std::strlen(prefix);
  const size_t bodyLength = std::strlen(text);
  const size_t suffixLength = std::strlen(suffix);
  const size_t length = prefixLength + bodyLength + suffixLength;
  settings.nSourceLength = StoredSourceLength(settings, length);
  settings.pszSourceText = JoinSourceText(prefix, prefixLength, text, bodyLength, suffix, suffixLength);
  if (settings.bDebug == 1) {
    ConsolePrint(console, TraceDecodeCommandlineText, static_cast<int>(length),
                 settings.pszSourceText != nullptr ? settings.pszSourceText : TraceNullText);
  }
}

int16_t ReadSourceFile(RunSettings& settings, Console& console, const char* fileName, const char* prefix,
                       const char* suffix) {
  settings.nSourceLength = 0;
  const size_t prefixLength = std::strlen(prefix);
  const size_t suffixLength = std::strlen(suffix);
  // Opened once: a pipe gives its data to the first open only.
  TextFile file;
  const int16_t opened = OpenTextFile(file, fileName, MaxInputFileBytes);
  const size_t capacity =
      prefixLength + BodyCapacity(opened ? QueryFileSize(file) : 0, file.nByteLimit) + suffixLength + 3;
  char* text = AllocZeroed(capacity);
  settings.pszSourceText = text;
  if (text == nullptr) {
    CloseTextFile(file);
    return 0;
  }
  // Terminators included: the capacity leaves room for the suffix and a zero byte.
  std::memcpy(text, prefix, prefixLength + 1);
  size_t length = prefixLength;

  if (opened) {
    length = AppendFilePieces(settings, console, file, fileName, text, length, capacity, suffixLength);
    if (file.bOverLimit) settings.bSourceRefused = 1;
    CloseTextFile(file);
  } else {
    ConsolePrint(console, DiagnosticCantOpen, fileName);
    settings.bSourceRefused = 1;
  }
  std::memcpy(text + length, suffix, suffixLength + 1);
  length += suffixLength;
  settings.nSourceLength = settings.bSourceRefused ? 0 : static_cast<int16_t>(length);
  return settings.nSourceLength;
}

int32_t QueryFileSize(const TextFile& file) {
  const int64_t size = TextFileSize(file);
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

int16_t FoldLineBreaks(char* text) {
  const size_t length = std::strlen(text);
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\r' || text[i] == '\n') text[i] = ' ';
  }
  return static_cast<int16_t>(length);
}

char* AllocZeroed(size_t size) {
  if (size == 0) return nullptr;
  return static_cast<char*>(std::calloc(size, 1));
}

}  // namespace tarvo
