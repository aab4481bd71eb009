/*
 * Two passes over the same file through libpng. ReadPngFile first has ReadHeader take the stored
 * depth, colour type, interlacing and resolution with the low-level reader, then decodes the
 * pixels with the simplified png_image reader, which converts them to 8-bit grey and so hides how
 * they were stored. A failure in either pass gives no reading, and the reason goes to error when
 * the caller passed one.
 */
#include "tests/support/png_image.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace tarvo::test {
namespace {

// The header and pHYs through the low-level reader, which reports the stored bit depth.
bool ReadHeader(const std::string& path, PngReading& reading, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (error != nullptr) *error = "cannot open " + path;
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // libpng reports its errors by longjmp alone.
  if (setjmp(png_jmpbuf(png)) == 0) {  // NOLINT(cert-err52-cpp)
    png_init_io(png, file);
    png_read_info(png, info);
    reading.bitDepth = png_get_bit_depth(png, info);
    reading.colorType = png_get_color_type(png, info);
    reading.interlace = png_get_interlace_type(png, info);
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    // pHYs may also come without a unit, giving only an aspect ratio; both fields then keep their
    // 0.
    if (png_get_pHYs(png, info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
      reading.pixelsPerMetreX = x;
      reading.pixelsPerMetreY = y;
    }
    ok = true;
  } else if (error != nullptr) {
    *error = "libpng refused the header";
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

}  // namespace

std::optional<PngReading> ReadPngFile(const std::string& path, std::string* error) {
  PngReading reading;
  if (!ReadHeader(path, reading, error)) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    if (error != nullptr) *error = image.message;
    return std::nullopt;
  }
  // Must be set before the buffer is sized, since PNG_IMAGE_SIZE depends on it: at one byte per
  // pixel, 10 x 4 pixels take 40 bytes.
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    if (error != nullptr) *error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  reading.image.width = static_cast<int>(image.width);
  reading.image.height = static_cast<int>(image.height);
  reading.image.pixels = std::move(pixels);
  return reading;
}

}  // namespace tarvo::test
