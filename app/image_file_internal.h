// How a name chooses the format of the output file, for its tests.
#pragma once

#include <cstdint>

namespace tarvo {

enum class ImageFormat : int16_t { Bmp, Png, Svg, Text };

// ".png", ".svg" or ".txt" at the end of the name, in any case; every other name is a BMP file.
ImageFormat ImageFormatOfName(const char* fileName);

}  // namespace tarvo
