// A matrix whose every cell holds one of the flag combinations a laid-out
// matrix can hold, drawn from a repeatable sequence.
#pragma once

#include <cstdint>
#include <memory>

#include "qr/encoder_state.h"
#include "tests/support/random.h"

namespace tarvo::test {

// side modules a side; every cell of the 170 by 170 array is filled, those
// past the side too, so that a routine that reads past the side is seen.
inline std::unique_ptr<QrEncoder> RandomCellMatrix(int16_t side, uint32_t& seed) {
  static constexpr uint8_t Cells[] = {0x00, 0x01, 0x02, 0x03, 0x20, 0x30};
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSideModules = side;
  for (int x = 0; x < MatrixSide; ++x) {
    for (int y = 0; y < MatrixSide; ++y) {
      NextRandom(seed);
      enc->m_byModuleData[x][y] = Cells[(seed >> 16) % 6];
    }
  }
  return enc;
}

}  // namespace tarvo::test
