// The program driver: the run from source text to outputs, the usage, the
// result message and the result code; the options are read by app/options.
#pragma once

#include <cstdint>

#include "app/image_file.h"
#include "app/run_settings.h"
#include "app/source_text.h"
#include "output/file_write_buffer.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "platform/system_manager.h"
#include "platform/terminal_screen.h"
#include "platform/user_language.h"
#include "platform/video_memory.h"
#include "qr/encoder_state.h"

namespace tarvo {

// Result codes; the driver returns them as the exit status.
constexpr int16_t ResultSuccess = 0;
constexpr int16_t ResultMissingInputOrOutput = 1;  // no arguments, no source text or no output
constexpr int16_t ResultCapacityOver = 2;          // encoding failed or the symbol is too large
constexpr int16_t ResultFileNotWritten = 3;

// Every record of one run; the driver owns it.
struct RunRecord {
  RunSettings settings;
  SourceBuffers source;
  QrEncoder encoder;  // left to its storage: zero when static, and when value-initialised
  FileWriteBuffer fileBuffer;
  ImageFileState imageState;  // what the image file's writer works in (the PNG encoder on Linux)
  OutputFile outputFile;  // the BMP file being written; after a failure, its reason
  // 1 when the image was not written since its name leads to a terminal.
  int16_t bImageToTerminal = 0;
};

// The parts of the machine a run uses, and the language its user reads.
struct Machine {
  Console& console;
  VideoMemory& video;
  SystemManager& systemManager;
  ScreenView& screen;
  UserLanguage language = UserLanguage::Japanese;
};

// The usage text in the run's language, and the release history when bDebug
// is 1.
void PrintUsage(const RunSettings& settings, Console& console);

// Encodes the source text and writes the outputs; returns 0, 2 or 3.
int16_t SaveImage(RunRecord& run, const Machine& machine);

// The whole run over argv (element 0 is the program); returns the result
// code. The messages are in the machine's language. An argument that asks
// for the usage or the version (the first such one, wherever it stands)
// makes the run print that alone and return 0: nothing is traced, read,
// encoded or written.
int16_t RunDriver(RunRecord& run, const Machine& machine, int argc, const char* const* argv);

// The run on this machine, with the run's records as static storage.
int DriverMain(int argc, char** argv);

}  // namespace tarvo
