// zlib's inflate as an independent reader of the deflate streams the program
// writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvo::test {

// Inflates the whole zlib stream (checking its Adler-32) into out: true when
// the stream ends exactly at the last byte; otherwise error says why.
bool InflateZlib(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out, std::string& error);

}  // namespace tarvo::test
