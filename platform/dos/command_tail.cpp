#include "platform/dos/command_tail.h"

namespace tarvo {
namespace {

constexpr char CarriageReturn = '\r';

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int16_t SplitCommandTail(char* tail, int16_t length, char** arguments, int16_t maxArguments) {
  int16_t end = 0;
  while (end < length && tail[end] != CarriageReturn) ++end;
  int16_t count = 0;
  int16_t read = 0;
  int16_t write = 0;
  while (count < maxArguments) {
    while (read < end && IsSeparator(tail[read])) ++read;
    if (read == end) break;
    // Arguments shrink as their quotes go, so each is written over its own bytes.
    arguments[count++] = tail + write;
    bool quoted = false;
    while (read < end && (quoted || !IsSeparator(tail[read]))) {
      const char c = tail[read++];
      if (c == '"') {
        quoted = !quoted;
      } else {
        tail[write++] = c;
      }
    }
    // The separator after an argument, or the end, becomes its zero byte.
    tail[write++] = 0;
    if (read < end) ++read;
  }
  return count;
}

}  // namespace tarvo
