/*
 * Binds libpng at run time: the shared library is opened, the functions for writing a PNG are
 * looked up by name into the caller's table, and the error handler put beside them jumps through
 * the library's own png_longjmp.
 */
#include "platform/png_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace tarvo {
namespace {

static_assert(PNG_LIBPNG_VER_SONUM == 16, "the library name follows the header's release");
constexpr char PngSharedLibrary[] = "libpng16.so.16";

// The error path only: the library is found loaded again, which costs a
// little, so that the function needs no state of its own.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) {
  void* library = dlopen(PngSharedLibrary, RTLD_NOW | RTLD_NOLOAD);
  void* jump = library != nullptr ? dlsym(library, "png_longjmp") : nullptr;
  if (jump == nullptr) std::abort();
  // The header gives the type without a link to the function; setjmp then returns the 1, nonzero
  // to tell an error from the first pass.
  reinterpret_cast<decltype(&png_longjmp)>(jump)(png, 1);
  std::abort();  // png_longjmp does not return
}

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Stops at the first missing name and leaves the later fields as they were.
bool FindAll(void* library, PngLibrary& png) {
  return Find(library, "png_create_write_struct", png.create_write_struct) &&
         Find(library, "png_create_info_struct", png.create_info_struct) &&
         Find(library, "png_destroy_write_struct", png.destroy_write_struct) &&
         Find(library, "png_set_longjmp_fn", png.set_longjmp_fn) && Find(library, "png_init_io", png.init_io) &&
         Find(library, "png_set_IHDR", png.set_IHDR) && Find(library, "png_set_pHYs", png.set_pHYs) &&
         Find(library, "png_write_info", png.write_info) && Find(library, "png_write_chunk", png.write_chunk);
}

}  // namespace

int16_t LoadPngLibrary(PngLibrary& png) {
  // The handle stays open: the pointers in png and JumpOnError's look-up need the library loaded.
  void* library = dlopen(PngSharedLibrary, RTLD_NOW | RTLD_LOCAL);
  png.jump_on_error = JumpOnError;
  return (library != nullptr && FindAll(library, png)) ? 1 : 0;
}

}  // namespace tarvo
