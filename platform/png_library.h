// libpng, loaded only by a run that writes a PNG file (Linux): every other
// run starts without mapping it and the libraries it needs.
#pragma once

#include <png.h>

#include <cstdint>

namespace tarvo {

// The libpng calls the PNG writer makes.
struct PngLibrary {
  decltype(&png_create_write_struct) create_write_struct;
  decltype(&png_create_info_struct) create_info_struct;
  decltype(&png_destroy_write_struct) destroy_write_struct;
  decltype(&png_set_longjmp_fn) set_longjmp_fn;
  decltype(&png_init_io) init_io;
  decltype(&png_set_IHDR) set_IHDR;
  decltype(&png_set_pHYs) set_pHYs;
  decltype(&png_write_info) write_info;
  decltype(&png_write_chunk) write_chunk;
  // An error function for png_create_write_struct that prints nothing (the
  // program writes nothing to standard error) and leaves by libpng's longjmp.
  png_error_ptr jump_on_error;
};

// Loads the release of libpng whose header the program was built with (a
// second load finds it loaded; it stays for the run) and fills in its calls:
// 1, or 0 when it cannot be loaded or lacks a call.
int16_t LoadPngLibrary(PngLibrary& png);

}  // namespace tarvo
