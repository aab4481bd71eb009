// The output format follows the name's extension: PNG, SVG, or BMP for every
// other name.
#include "app/image_file.h"
#include "app/image_file_internal.h"

#include <cstring>

#include "output/bmp_writer.h"
#include "output/png_writer.h"
#include "output/svg_writer.h"

namespace tarvo {
namespace {

// Only ASCII letters fold.
bool EndsWithFolded(const char* name, const char* lowerSuffix) {
  const size_t length = std::strlen(name);
  const size_t suffixLength = std::strlen(lowerSuffix);
  if (length < suffixLength) return false;
  const char* tail = name + length - suffixLength;
  for (size_t i = 0; i < suffixLength; ++i) {
    const char c = (tail[i] >= 'A' && tail[i] <= 'Z') ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
    if (c != lowerSuffix[i]) return false;
  }
  return true;
}

}  // namespace

ImageFormat ImageFormatOfName(const char* fileName) {
  if (EndsWithFolded(fileName, ".png")) return ImageFormat::Png;
  if (EndsWithFolded(fileName, ".svg")) return ImageFormat::Svg;
  return ImageFormat::Bmp;
}

int16_t WriteImageFile(ImageFileState& state, FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc,
                       int16_t moduleSize, const char* fileName, int16_t sidePixels, int16_t reverse) {
  switch (ImageFormatOfName(fileName)) {
    case ImageFormat::Png:
      return WritePngFile(state.png, buffer, file, enc, moduleSize, fileName, sidePixels, reverse);
    case ImageFormat::Svg:
      return WriteSvgFile(buffer, file, enc, fileName, sidePixels, reverse);
    case ImageFormat::Bmp:
      break;
  }
  return WriteBmpFile(buffer, file, enc, moduleSize, fileName, sidePixels, reverse);
}

}  // namespace tarvo
