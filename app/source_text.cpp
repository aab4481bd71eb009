#include "app/source_text.h"

#include <cstdlib>
#include <cstring>

#include "app/matmsg_escape.h"
#include "app/messages.h"
#include "platform/same_file.h"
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

// The DoCoMo tag is the one form whose body is escaped.
BodyEscape BodyEscapeFor(const RunSettings& settings) {
  BodyEscape state;
  state.bActive = settings.chTagMarker == 'K' && settings.nTagKind == TagDocomo;
  return state;
}

// The one line saying that memory ran out for a source text of length bytes;
// no source text is made then, so the driver reports the missing input.
void SayNotEnoughMemory(const RunSettings& settings, Console& console, size_t length) {
  ConsolePrint(console, InLanguage(settings.eLanguage, MessageNotEnoughMemory), static_cast<int>(length));
}

// A zero block for a source text of length bytes and its zero byte, or null
// after saying that memory ran out.
char* AllocSourceText(const RunSettings& settings, Console& console, size_t length) {
  char* text = AllocZeroed(length + 1);
  if (text == nullptr) SayNotEnoughMemory(settings, console, length);
  return text;
}

// Prefix, body (escaped as its tag needs) and suffix one after the other into
// a new zero-terminated block.
char* JoinSourceText(const RunSettings& settings, Console& console, const char* prefix, size_t prefixLength,
                     const char* body, size_t bodyLength, const char* suffix, size_t suffixLength) {
  BodyEscape escape = BodyEscapeFor(settings);
  const size_t escapedLength = EscapedLength(escape, body, bodyLength);
  char* text = AllocSourceText(settings, console, prefixLength + escapedLength + suffixLength);
  if (text == nullptr) return nullptr;
  std::memcpy(text, prefix, prefixLength);
  EscapeBody(escape, body, bodyLength, text + prefixLength);
  std::memcpy(text + prefixLength + escapedLength, suffix, suffixLength);
  return text;
}

// lengthFound is the length of the representation as the clipboard reported
// it; one longer than the buffer holds was not read and is refused whole.
void AssembleClipboardText(RunSettings& settings, const SourceBuffers& buffers, Console& console,
                           uint16_t lengthFound) {
  const char* body = buffers.szClipboardText;
  const size_t dataLength = strnlen(body, sizeof buffers.szClipboardText);
  // The bound counts the body as it is stored, escaped where the tag needs it.
  const size_t bodyLength =
      lengthFound > MaxClipboardDataBytes ? lengthFound : EscapedLength(BodyEscapeFor(settings), body, dataLength);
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
  settings.pszSourceText = JoinSourceText(settings, console, buffers.szTagPrefix, prefixLength, body, dataLength,
                                          buffers.szTagSuffix, suffixLength);
}

// A failed import leaves the buffer as it was, all zero at start, which
// counts as an empty text. Returns the length the clipboard reported.
uint16_t ImportClipboardSource(SourceBuffers& buffers, Console& console, SystemManager& systemManager,
                               const char* name) {
  uint16_t lengthFound = 0;
  ImportClipboard(systemManager, console, name, buffers.szClipboardText, lengthFound);
  return lengthFound;
}

// The input file gave no text: "Can't open", and the reason kept for the
// run's last message.
void ReportUnreadableFile(RunSettings& settings, Console& console, const TextFile& file, const char* fileName) {
  ConsolePrint(console, DiagnosticCantOpen, fileName);
  settings.bSourceRefused = 1;
  // Every machine names a failure by a nonzero code; 1 stands in for none.
  settings.nInputErrorCode = file.nErrorCode != 0 ? file.nErrorCode : 1;
}

// Source texts that do not fit nSourceLength are kept out of the encoder.
int16_t StoredSourceLength(RunSettings& settings, size_t length) {
  if (length > static_cast<size_t>(MaxSourceLength)) {
    settings.bSourceRefused = 1;
    return 0;
  }
  return static_cast<int16_t>(length);
}

// Body bytes the file may deliver: its size where it has one (text mode only
// drops bytes), with two to spare, else as many as the longest source text
// could hold; never more than the reader takes.
size_t BodyCapacity(int32_t fileSize, uint32_t byteLimit) {
  const size_t spare = 2;
  const auto longest = static_cast<size_t>(MaxSourceLength);
  const size_t most = byteLimit < longest ? static_cast<size_t>(byteLimit) : longest;
  if (fileSize > 0 && static_cast<size_t>(fileSize) <= most) return static_cast<size_t>(fileSize) + spare;
  return most + spare;
}

// Room for the body as stored: an escaped byte takes two, and a text longer
// than nSourceLength holds is refused before it is stored. Where the reader
// takes fewer bytes than that (a machine whose heap is small), the room is
// that bound, and an escaped text that needs more is refused.
size_t StoredBodyCapacity(const BodyEscape& escape, size_t bodyCapacity, uint32_t byteLimit) {
  const auto longest = static_cast<size_t>(MaxSourceLength);
  const size_t bound = byteLimit < longest ? static_cast<size_t>(byteLimit) : longest;
  if (!escape.bActive) return bodyCapacity < bound ? bodyCapacity : bound;
  // Each body byte is stored in at most two: twice the body, up to the bound.
  return bodyCapacity < bound / 2 ? 2 * bodyCapacity : bound;
}

// The text being read from the file behind its prefix.
struct FileText {
  char* pszText = nullptr;
  size_t nLength = 0;        // bytes stored, prefix included
  size_t nBodyRead = 0;      // body bytes as the file delivered them, before escaping
  size_t nBodyCapacity = 0;  // body bytes the file may deliver
  size_t nStoredCapacity = 0;  // body bytes there is room for, escaped
  size_t nBodyStored = 0;      // body bytes stored, escaped
  BodyEscape escape;
};

// Appends the file piece by piece behind the prefix already in the text.
// Sets bSourceRefused when the file cannot be read whole: a read error, a
// text too long for nSourceLength, or a file that grew more than two bytes
// past the size learnt at its opening, whose text would be neither the old
// nor the new one.
void AppendFilePieces(RunSettings& settings, Console& console, TextFile& file, const char* fileName,
                      FileText& text, size_t suffixLength) {
  char piece[LineBufferBytes];
  for (;;) {
    const int16_t delivered = ReadTextPiece(file, piece, LineBufferBytes);
    if (delivered == 0) break;
    if (delivered < 0) {
      ReportUnreadableFile(settings, console, file, fileName);
      break;
    }
    // A zero byte ends the piece; the source text never holds one.
    const size_t pieceLength = strnlen(piece, static_cast<size_t>(delivered));
    if (settings.nTagKind == TagAu && pieceLength > 0 && piece[pieceLength - 1] == '\n') {
      piece[pieceLength - 1] = ' ';
    }
    const size_t storedLength = EscapedLength(text.escape, piece, pieceLength);
    if (text.nLength + storedLength + suffixLength > static_cast<size_t>(MaxSourceLength)) {
      settings.bSourceRefused = 1;
      break;
    }
    if (text.nBodyRead + pieceLength > text.nBodyCapacity) {
      ConsoleWrite(console, DiagnosticFileTotalSizeOver);
      settings.bSourceRefused = 1;
      break;
    }
    // An escaped text longer than the reader's bound is refused like a long one.
    if (text.nBodyStored + storedLength > text.nStoredCapacity) {
      settings.bSourceRefused = 1;
      break;
    }
    EscapeBody(text.escape, piece, pieceLength, text.pszText + text.nLength);
    text.nLength += storedLength;
    text.nBodyStored += storedLength;
    text.nBodyRead += pieceLength;
    if (settings.bDebug == 1) ConsolePrint(console, TraceFilePiece, piece);
  }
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
  const size_t length = prefixLength + EscapedLength(BodyEscapeFor(settings), text, bodyLength) + suffixLength;
  settings.nSourceLength = StoredSourceLength(settings, length);
  settings.pszSourceText =
      JoinSourceText(settings, console, prefix, prefixLength, text, bodyLength, suffix, suffixLength);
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
  const int32_t fileSize = opened ? QueryFileSize(file) : 0;
  // A file the machine's memory cannot take, though its text would fit
  // nSourceLength (a longer one is refused as too long below).
  const size_t fileTextLength = prefixLength + static_cast<size_t>(fileSize > 0 ? fileSize : 0) + suffixLength;
  if (file.bLimitIsMemory && fileSize > 0 && static_cast<uint32_t>(fileSize) > file.nByteLimit &&
      fileTextLength <= static_cast<size_t>(MaxSourceLength)) {
    SayNotEnoughMemory(settings, console, fileTextLength);
    CloseTextFile(file);
    return 0;
  }
  FileText text;
  text.escape = BodyEscapeFor(settings);
  text.nBodyCapacity = BodyCapacity(fileSize, file.nByteLimit);
  text.nStoredCapacity = StoredBodyCapacity(text.escape, text.nBodyCapacity, file.nByteLimit);
  // Room for the suffix and a zero byte behind the longest body.
  text.pszText = AllocSourceText(settings, console, prefixLength + text.nStoredCapacity + suffixLength);
  settings.pszSourceText = text.pszText;
  if (text.pszText == nullptr) {
    CloseTextFile(file);
    return 0;
  }
  std::memcpy(text.pszText, prefix, prefixLength + 1);
  text.nLength = prefixLength;

  if (opened) {
    NoteInputFile(settings.inputFile, file, fileName);
    AppendFilePieces(settings, console, file, fileName, text, suffixLength);
    if (file.bOverLimit) settings.bSourceRefused = 1;
    CloseTextFile(file);
  } else {
    ReportUnreadableFile(settings, console, file, fileName);
  }
  std::memcpy(text.pszText + text.nLength, suffix, suffixLength + 1);
  text.nLength += suffixLength;
  settings.nSourceLength = settings.bSourceRefused ? 0 : static_cast<int16_t>(text.nLength);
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
