// The CRC-32 of PNG chunks (and of zlib's gzip cousin): the reflected
// polynomial 0xEDB88320, the register starting at all ones and inverted at
// the end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo {

// The register's update for each byte value, one byte at a time.
extern const uint32_t PngCrcTable[256];

// The register after bytes: start from PngCrcStart, finish with PngCrcEnd.
constexpr uint32_t PngCrcStart = 0xFFFFFFFFu;
uint32_t UpdatePngCrc(uint32_t crc, const uint8_t* bytes, size_t count);
constexpr uint32_t PngCrcEnd(uint32_t crc) { return crc ^ 0xFFFFFFFFu; }

}  // namespace tarvo
