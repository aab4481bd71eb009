// The output format follows the name's extension: PNG, SVG, text, or BMP for
// every other name.
#include "app/image_file.h"
#include "app/image_file_internal.h"

#include <cstring>

#include "output/bmp_writer.h"
#include "output/png_writer.h"
#include "output/svg_writer.h"
#include "output/text_writer.h"

namespace tarvo {
namespace {

// Only ASCII letters fold.
bool EndsWithFolded(const char* name, const char* lowerSuffix) {
  // The suffix must be in lower case, since only the name's letters are folded: "HI.PNG" matches
  // ".png".
  const size_t length = std::strlen(name);
  const size_t suffixLength = std::strlen(lowerSuffix);
  if (length < suffixLength) return false;
  // The length check before this keeps the pointer inside the name; for a name such as "a" the
  // subtraction would otherwise start before its first byte.
  const char* tail = name + length - suffixLength;
  for (size_t i = 0; i < suffixLength; ++i) {
    const char c = (tail[i] >= 'A' && tail[i] <= 'Z') ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
    if (c != lowerSuffix[i]) return false;
  }
  return true;
}

// The extensions that name a format of the output file.
constexpr const char* KnownExtensions[] = {".bmp", ".png", ".svg", ".txt"};

// Only the part after the last '/' counts, so "a.b/out" has no extension. Neither has ".bmp",
// whose dot comes first, but "out." has one, an empty one.
bool HasExtension(const char* name) {
  const char* slash = std::strrchr(name, '/');
  const char* part = slash != nullptr ? slash + 1 : name;
  const char* dot = std::strrchr(part, '.');
  return dot != nullptr && dot != part;
}

}  // namespace

// Looks at the end of the name alone, so a file called just ".png" is a PNG file although
// HasExtension finds no extension in it.
ImageFormat ImageFormatOfName(const char* fileName) {
  if (EndsWithFolded(fileName, ".png")) return ImageFormat::Png;
  if (EndsWithFolded(fileName, ".svg")) return ImageFormat::Svg;
  if (EndsWithFolded(fileName, ".txt")) return ImageFormat::Text;
  return ImageFormat::Bmp;
}

// SVG and the half-block text are text; a terminal may show them.
bool ImageFileIsBinary(const char* fileName) {
  const ImageFormat format = ImageFormatOfName(fileName);
  return format == ImageFormat::Bmp || format == ImageFormat::Png;
}

// True for "out.jpg", false for "out" and for "out.bmp": the last two also get a BMP file, but
// neither asked for another format.
bool ImageNameFallsBackToBmp(const char* fileName) {
  if (!HasExtension(fileName)) return false;
  for (const char* extension : KnownExtensions) {
    if (EndsWithFolded(fileName, extension)) return false;
  }
  return true;
}

// The state serves the PNG writer alone. The module size goes to the pixel formats, PNG and BMP;
// SVG gets just the side in pixels, and text neither.
int16_t WriteImageFile(ImageFileState& state, FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc,
                       int16_t moduleSize, const char* fileName, int16_t sidePixels, int16_t reverse) {
  switch (ImageFormatOfName(fileName)) {
    case ImageFormat::Png:
      return WritePngFile(state.png, buffer, file, enc, moduleSize, fileName, sidePixels, reverse);
    case ImageFormat::Svg:
      return WriteSvgFile(buffer, file, enc, fileName, sidePixels, reverse);
    case ImageFormat::Text:
      return WriteTextFile(buffer, file, enc, fileName, reverse);
    // Leaves the switch for the return below it, which also gives a result for a value outside the
    // enumeration.
    case ImageFormat::Bmp:
      break;
  }
  return WriteBmpFile(buffer, file, enc, moduleSize, fileName, sidePixels, reverse);
}

}  // namespace tarvo
