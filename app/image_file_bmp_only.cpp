// MS-DOS writes every output file as a BMP file, whatever its name.
#include "app/image_file.h"

#include "output/bmp_writer.h"

namespace tarvo {

int16_t WriteImageFile(ImageFileState& /*state*/, FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc,
                       int16_t moduleSize, const char* fileName, int16_t sidePixels, int16_t reverse) {
  return WriteBmpFile(buffer, file, enc, moduleSize, fileName, sidePixels, reverse);
}

bool ImageFileIsBinary(const char*) { return true; }

// Every name asks for the one format there is.
bool ImageNameFallsBackToBmp(const char*) { return false; }

}  // namespace tarvo
