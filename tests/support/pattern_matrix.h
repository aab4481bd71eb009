// A finished matrix of any side for the output tests, without encoding a text.
#pragma once

#include <cstdint>
#include <memory>

#include "qr/encoder_state.h"

namespace tarvo::test {

// A matrix of the given side with a fixed irregular pattern of dark modules.
inline std::unique_ptr<QrEncoder> PatternMatrix(int16_t side) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSideModules = side;
  for (int x = 0; x < side; ++x) {
    for (int y = 0; y < side; ++y) enc->m_byModuleData[x][y] = ((x * 7 + y * 13 + x * y) % 5 < 2) ? 1 : 0;
  }
  return enc;
}

}  // namespace tarvo::test
