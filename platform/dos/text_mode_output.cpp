/*
 * Splits the buffer at line feeds without copying it: "a\n\nb" reaches the sink as "a", CR LF, CR
 * LF, "b".
 */
#include "platform/dos/text_mode_output.h"

namespace tarvo {

void WriteInTextMode(const char* bytes, size_t count, ByteSink sink, void* context) {
  static const char CrLf[2] = {'\r', '\n'};
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != '\n') continue;
    if (i > start) sink(context, bytes + start, i - start);
    sink(context, CrLf, sizeof CrLf);
    start = i + 1;
  }
  if (count > start) sink(context, bytes + start, count - start);
}

}  // namespace tarvo
