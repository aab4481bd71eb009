#include "platform/linux/text_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace tarvo {
namespace {

constexpr char Cp932Name[] = "CP932";
constexpr char Utf8Name[] = "UTF-8";
// iconv_open reports failure as (iconv_t)-1; there is no other way to name it.
const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
constexpr size_t ConversionFailed = static_cast<size_t>(-1);

// Converted text goes to the sink in pieces of at most this many bytes.
constexpr size_t Utf8PieceBytes = 512;

// The names the C library gives these character sets.
constexpr const char* ShiftJisNames[] = {"SHIFT_JIS", "SHIFT_JISX0213", "SJIS", "CP932", "WINDOWS-31J", "IBM943"};
constexpr char Iso8859Prefix[] = "ISO-8859-";

CharacterSet CharacterSetNamed(const char* codeset) {
  if (std::strcmp(codeset, Utf8Name) == 0) return CharacterSet::Utf8;
  for (const char* name : ShiftJisNames) {
    if (std::strcmp(codeset, name) == 0) return CharacterSet::ShiftJis;
  }
  if (std::strncmp(codeset, Iso8859Prefix, sizeof Iso8859Prefix - 1) == 0) return CharacterSet::Iso8859;
  return CharacterSet::Ascii;
}

}  // namespace

CharacterSet LocaleCharacterSet() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  char saved[64] = "C";
  if (current != nullptr && std::strlen(current) < sizeof saved) std::strcpy(saved, current);
  CharacterSet charset = CharacterSet::Ascii;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr) charset = CharacterSetNamed(codeset);
  }
  std::setlocale(LC_CTYPE, saved);
  return charset;
}

long Utf8ToCp932(const char* in, size_t length, char* out, size_t capacity) {
  const iconv_t converter = iconv_open(Cp932Name, Utf8Name);
  if (converter == NoConverter) return -1;
  char* from = const_cast<char*>(in);
  size_t fromLeft = length;
  char* to = out;
  size_t toLeft = capacity;
  // EILSEQ: no form in code page 932 or not UTF-8; EINVAL: cut in a character.
  const size_t done = iconv(converter, &from, &fromLeft, &to, &toLeft);
  iconv_close(converter);
  if (done == ConversionFailed || fromLeft != 0) return -1;
  return static_cast<long>(capacity - toLeft);
}

void Cp932ToUtf8(const char* in, size_t length, ByteSink sink, void* context) {
  const iconv_t converter = iconv_open(Utf8Name, Cp932Name);
  if (converter == NoConverter) {
    sink(context, in, length);
    return;
  }
  char* from = const_cast<char*>(in);
  size_t fromLeft = length;
  char piece[Utf8PieceBytes];
  while (fromLeft > 0) {
    char* to = piece;
    size_t toLeft = sizeof piece;
    const size_t done = iconv(converter, &from, &fromLeft, &to, &toLeft);
    const int error = done == ConversionFailed ? errno : 0;
    sink(context, piece, sizeof piece - toLeft);
    if (error == EILSEQ || error == EINVAL) {
      // Not code page 932 here (or cut at the end): this byte goes out as it is.
      sink(context, from, 1);
      ++from;
      --fromLeft;
    } else if (error != 0 && error != E2BIG) {
      sink(context, from, fromLeft);
      break;
    }
  }
  iconv_close(converter);
}

}  // namespace tarvo
