// What writing an image file takes beyond the file buffer on Linux: the PNG
// writer's state, about 500 KB, which the run's record holds off the stack.
#pragma once

#include "output/png_writer.h"

namespace tarvo {

struct ImageFileState {
  PngWriterState png;
};

}  // namespace tarvo
