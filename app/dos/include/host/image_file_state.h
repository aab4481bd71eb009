// MS-DOS writes BMP files alone, whose rows need nothing beyond the file
// buffer.
#pragma once

namespace tarvo {

struct ImageFileState {};

}  // namespace tarvo
