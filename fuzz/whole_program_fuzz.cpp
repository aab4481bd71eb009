// Fuzz target for the whole program: an argument vector, the clipboard and
// the bytes of an input file, run through the driver in a scratch folder with
// a recording console, a recording screen and a scripted System Manager.
// Every run must end in one of the specified outcomes, leave no file but a
// complete image (BMP, PNG or SVG, as its name asks), show the screen and wait for the key exactly when it drew,
// and leave an opened clipboard closed.
//
// Input layout: one byte for the argument count (mod 16), then each argument
// as a length byte and that many bytes; then the clipboard: a byte of flags
// (1: the open fails, 2: no "TEXT", 4: no "GLEDBIN"), a two-byte length (low
// byte first, cut to what is left) and that many bytes, the data of both
// representations; the rest is the content of in.txt.
// File names are kept inside the scratch folder: a name given to /IF or /OF,
// unless it is one of a few devices, has its slashes turned into '_' and the
// folder put before it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/options.h"
#include "app/image_file_internal.h"
#include "app/messages.h"
#include "tests/support/half_block_text.h"
#include "tests/support/png_image.h"
#include "tests/support/recording_console.h"
#include "tests/support/recording_screen_view.h"
#include "tests/support/scripted_system_manager.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char InputName[] = "in.txt";
constexpr char ClipboardIndexNg[] = "index NG \n";
const char* const KeptDevices[] = {"/dev/null", "/dev/zero", "/dev/full"};

void Check(bool condition) {
  if (!condition) std::abort();
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDevice(const std::string& name) {
  for (const char* device : KeptDevices) {
    if (name == device) return true;
  }
  return false;
}

// /IF and /OF name files; the rest of any other argument is left as it came.
std::string KeptInside(std::string argument, const std::string& dir) {
  if (argument.size() < 3 || argument[0] != '/') return argument;
  const char option = Upper(argument[1]);
  if ((option != 'I' && option != 'O') || Upper(argument[2]) != 'F') return argument;
  std::string name = argument.substr(3);
  if (IsDevice(name)) return argument;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return argument.substr(0, 3) + dir + "/" + name;
}

constexpr uint8_t ClipboardOpenFails = 1;
constexpr uint8_t ClipboardWithoutText = 2;
constexpr uint8_t ClipboardWithoutGledbin = 4;

struct Input {
  std::vector<std::string> args;
  uint8_t clipboardFlags = ClipboardOpenFails;
  std::string clipboardData;
  std::string fileContent;
};

// Takes up to count bytes from the input.
std::string Take(const uint8_t* data, size_t size, size_t& at, size_t count) {
  const size_t take = count < size - at ? count : size - at;
  std::string bytes(reinterpret_cast<const char*>(data + at), take);
  at += take;
  return bytes;
}

Input Split(const uint8_t* data, size_t size, const std::string& dir) {
  Input in;
  size_t at = 0;
  const size_t count = size > 0 ? static_cast<size_t>(data[at++] % 16u) : 0;
  for (size_t i = 0; i < count && at < size; ++i) {
    const size_t length = data[at++];
    std::string arg = Take(data, size, at, length);
    // The command line cannot carry a zero byte: the argument ends there.
    arg.resize(std::strlen(arg.c_str()));
    in.args.push_back(KeptInside(arg, dir));
  }
  if (at < size) in.clipboardFlags = data[at++];
  const std::string length = Take(data, size, at, 2);
  size_t clipboardLength = 0;
  for (size_t i = length.size(); i-- > 0;) clipboardLength = clipboardLength * 256 + static_cast<uint8_t>(length[i]);
  in.clipboardData = Take(data, size, at, clipboardLength);
  in.fileContent = Take(data, size, at, size - at);
  return in;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 4; i-- > 0;) v = v * 256 + static_cast<uint8_t>(bytes[at + i]);
  return v;
}

std::string JoinedUsage() {
  std::string usage;
  for (const char* line : tarvo::UsageLines) usage += line;
  return usage;
}

// The result and the message that ends the output belong together; a run
// that asks for the usage or the version prints it alone and succeeds.
void CheckOutcome(int16_t result, const std::string& output, int16_t debug, int argc, tarvo::InfoRequest request) {
  if (request != tarvo::InfoRequest::None) {
    Check(result == tarvo::ResultSuccess);
    Check(output == (request == tarvo::InfoRequest::Usage ? JoinedUsage() : std::string(tarvo::VersionLine)));
    return;
  }
  switch (result) {
    case tarvo::ResultSuccess:
      // A clipboard without the representation asked for says so; with a
      // mail-launch tag the tag alone is encoded.
      Check(debug ? EndsWith(output, tarvo::TraceMain07) : (output.empty() || output == ClipboardIndexNg));
      break;
    case tarvo::ResultMissingInputOrOutput:
      Check(EndsWith(output, argc <= 1 ? tarvo::MessageMissingParameters : tarvo::MessageMissingInputOrOutput));
      break;
    case tarvo::ResultCapacityOver:
      Check(EndsWith(output, tarvo::MessageCapacityOver));
      break;
    case tarvo::ResultFileNotWritten:
      Check(EndsWith(output, tarvo::MessageSaveFailed));
      break;
    default:
      Check(false);
  }
}

// A whole image in the format the name asks for: a BMP file as long as its
// size field says, a PNG file that libpng decodes with every checksum right,
// an SVG file from its root element to the end of it, a text file of whole
// lines of half blocks.
bool IsWholeImage(const std::string& path, const std::string& image) {
  switch (tarvo::ImageFormatOfName(path.c_str())) {
    case tarvo::ImageFormat::Png:
      return tarvo::test::ReadPngFile(path).has_value();
    case tarvo::ImageFormat::Svg:
      return image.compare(0, 5, "<svg ") == 0 && EndsWith(image, "</svg>\n");
    case tarvo::ImageFormat::Text:
      return !image.empty() && tarvo::test::ParseHalfBlockText(image).wellFormed;
    case tarvo::ImageFormat::Bmp:
      break;
  }
  return image.size() >= 62 && image[0] == 'B' && image[1] == 'M' && U32At(image, 2) == image.size();
}

// Whether /IF named the input file, by whatever path.
bool ReadTheInputFile(const std::string& dir, const tarvo::RunSettings& s) {
  if (s.chInputKind != 'F' || s.pszInputArg == nullptr) return false;
  std::error_code error;
  const auto named = std::filesystem::canonical(s.pszInputArg, error);
  return !error && named == std::filesystem::canonical(dir + "/" + InputName, error);
}

// After success the named file holds a whole image; after any other result
// no file but the input is left. A run that reads the input never changes it.
void CheckFiles(const std::string& dir, int16_t result, const tarvo::RunSettings& s, const std::string& content) {
  const std::string path = s.pszOutputFile;
  const std::string outputName = path.compare(0, dir.size() + 1, dir + "/") == 0 ? path.substr(dir.size() + 1) : path;
  const bool wroteFile = result == tarvo::ResultSuccess && (s.nOutputFlags & tarvo::OutputBmpFile) != 0 &&
                         !IsDevice(outputName);
  std::set<std::string> expected = {InputName};
  if (wroteFile) expected.insert(outputName);
  Check(Names(dir) == expected);
  if (wroteFile) {
    const std::string image = tarvo::test::ReadFileBytes(dir + "/" + outputName);
    Check(IsWholeImage(dir + "/" + outputName, image));
  }
  // Only a run that took its text elsewhere may write its image over the file.
  const bool inputIsTheImage = wroteFile && outputName == InputName && !ReadTheInputFile(dir, s);
  if (!inputIsTheImage) Check(tarvo::test::ReadFileBytes(dir + "/" + InputName) == content);
}

// The screen shows the drawn symbol once and then the key is waited for,
// exactly when a run that draws succeeds.
void CheckScreen(int16_t result, const tarvo::RunSettings& s, const tarvo::test::RecordingConsole& console,
                 const tarvo::test::RecordingScreenView& screen) {
  const bool drew = result == tarvo::ResultSuccess && (s.nOutputFlags & tarvo::OutputCgaScreen) != 0;
  Check(screen.shows.size() == (drew ? 1u : 0u));
  Check(console.keyWaits == (drew ? 1 : 0));
  if (drew) Check(screen.shows[0].keyWaitsBefore == 0 && screen.shows[0].sidePixels > 0);
}

// At most one import: open, then find, read and close, or close after a
// failed find; a failed open is not followed by anything.
void CheckClipboard(const tarvo::test::ScriptedSystemManager& manager) {
  const std::vector<uint16_t>& calls = manager.calls;
  if (calls.empty()) return;
  Check(calls[0] == tarvo::SmOpenClipboard);
  if (manager.nOpenResult != 0) {
    Check(calls.size() == 1);
    return;
  }
  Check(calls.size() >= 3 && calls.size() <= 4 && calls[1] == tarvo::SmFindRepresentation &&
        calls.back() == tarvo::SmCloseClipboard);
  if (calls.size() == 4) Check(calls[2] == tarvo::SmReadRepresentation);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tarvo::test::TempDir scratch;
  const Input in = Split(data, size, scratch.Path());
  tarvo::test::WriteFileBytes(scratch.Path(InputName), in.fileContent);

  std::vector<const char*> argv = {"tarvo"};
  for (const std::string& arg : in.args) argv.push_back(arg.c_str());
  auto run = std::make_unique<tarvo::RunRecord>();
  auto video = std::make_unique<tarvo::VideoMemory>();
  tarvo::test::RecordingConsole console;
  tarvo::test::RecordingScreenView screen(console);
  tarvo::test::ScriptedSystemManager clipboard;
  clipboard.nOpenResult = (in.clipboardFlags & ClipboardOpenFails) != 0 ? 1 : 0;
  if ((in.clipboardFlags & ClipboardWithoutText) == 0) clipboard.representations["TEXT"] = in.clipboardData;
  if ((in.clipboardFlags & ClipboardWithoutGledbin) == 0) clipboard.representations["GLEDBIN"] = in.clipboardData;
  const tarvo::Machine machine{console, *video, clipboard, screen};
  const int argc = static_cast<int>(argv.size());
  const int16_t result = tarvo::RunDriver(*run, machine, argc, argv.data());

  CheckOutcome(result, console.output, run->settings.bDebug, argc, tarvo::FirstInfoRequest(argc, argv.data()));
  CheckScreen(result, run->settings, console, screen);
  CheckClipboard(clipboard);
  CheckFiles(scratch.Path(), result, run->settings, in.fileContent);
  for (const std::string& name : Names(scratch.Path())) std::filesystem::remove(scratch.Path(name));
  return 0;
}
