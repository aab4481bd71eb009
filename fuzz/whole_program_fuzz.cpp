// Fuzz target for the whole program: an argument vector and the bytes of an
// input file, run through the driver in a scratch folder with a recording
// console, a screen of its own and no System Manager. Every run must end in
// one of the specified outcomes and leave no file but a complete image.
//
// Input layout: one byte for the argument count (mod 16), then each argument
// as a length byte and that many bytes; the rest is the content of in.txt.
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
#include "app/messages.h"
#include "tests/support/recording_console.h"
#include "tests/support/recording_screen_view.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char InputName[] = "in.txt";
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

struct Input {
  std::vector<std::string> args;
  std::string fileContent;
};

Input Split(const uint8_t* data, size_t size, const std::string& dir) {
  Input in;
  size_t at = 0;
  const size_t count = size > 0 ? static_cast<size_t>(data[at++] % 16u) : 0;
  for (size_t i = 0; i < count && at < size; ++i) {
    const size_t length = data[at++];
    const size_t take = length < size - at ? length : size - at;
    std::string arg(reinterpret_cast<const char*>(data + at), take);
    at += take;
    // The command line cannot carry a zero byte: the argument ends there.
    arg.resize(std::strlen(arg.c_str()));
    in.args.push_back(KeptInside(arg, dir));
  }
  in.fileContent.assign(reinterpret_cast<const char*>(data + at), size - at);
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

// The result and the message that ends the output belong together.
void CheckOutcome(int16_t result, const std::string& output, int16_t debug, int argc) {
  switch (result) {
    case tarvo::ResultSuccess:
      Check(debug ? EndsWith(output, tarvo::TraceMain07) : output.empty());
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

// After success the named file holds a whole BMP image; after any other
// result no file but the input is left, and the input is unchanged.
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
    Check(image.size() >= 62 && image[0] == 'B' && image[1] == 'M' && U32At(image, 2) == image.size());
  }
  if (!wroteFile || outputName != InputName) Check(tarvo::test::ReadFileBytes(dir + "/" + InputName) == content);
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
  const tarvo::Machine machine{console, *video, tarvo::AbsentSystemManager(), screen};
  const int argc = static_cast<int>(argv.size());
  const int16_t result = tarvo::RunDriver(*run, machine, argc, argv.data());

  CheckOutcome(result, console.output, run->settings.bDebug, argc);
  CheckFiles(scratch.Path(), result, run->settings, in.fileContent);
  for (const std::string& name : Names(scratch.Path())) std::filesystem::remove(scratch.Path(name));
  return 0;
}
