// A small repeatable random sequence for tests: the classic linear
// congruential step, so a failing case can be rebuilt from its seed.
#pragma once

#include <cstdint>

namespace tarvo::test {

// Advances the state and returns it.
inline uint32_t NextRandom(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state;
}

}  // namespace tarvo::test
