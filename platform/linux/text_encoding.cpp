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

}  // namespace

int LocaleCharsetIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  char saved[64] = "C";
  if (current != nullptr && std::strlen(current) < sizeof saved) std::strcpy(saved, current);
  int utf8 = 0;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = (codeset != nullptr && std::strcmp(codeset, Utf8Name) == 0) ? 1 : 0;
  }
  std::setlocale(LC_CTYPE, saved);
  return utf8;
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
