// The PSP command tail split into arguments as DOS C runtimes split it.
// Plain C++: the Linux suite runs it too.
#pragma once

#include <cstdint>

namespace tarvo {

// The command tail holds at most 127 bytes after its length byte.
constexpr int16_t CommandTailBytes = 128;
constexpr int16_t MaxTailArguments = 64;

// Splits tail[0 .. length - 1], up to a carriage return, in place: spaces
// and tabs separate arguments, a double quote starts or ends a part where
// they do not, and the quotes themselves are dropped (so "a b"c is the one
// argument a bc, and "" an empty one). Each argument ends with a zero byte;
// tail needs length + 1 bytes. At most maxArguments pointers into tail go to
// arguments; returns their count.
int16_t SplitCommandTail(char* tail, int16_t length, char** arguments, int16_t maxArguments);

}  // namespace tarvo
