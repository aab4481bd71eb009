#include "app/driver.h"
#include "app/options.h"

#include <cstdlib>
#include <new>

#include "app/image_file.h"
#include "app/messages.h"
#include "output/cga_renderer.h"
#include "output/raster.h"
#include "platform/host.h"
#include "platform/same_file.h"
#include "qr/encode_symbol.h"

namespace tarvo {
namespace {

// The bare symbol, without quiet zone and without regard to reversal.
void PrintPreview(const QrEncoder& enc, Console& console) {
  ConsoleWrite(console, TraceSaveImage02);
  ConsoleWrite(console, LineFeed);
  for (int16_t y = 0; y < enc.m_nSideModules; ++y) {
    for (int16_t x = 0; x < enc.m_nSideModules; ++x) {
      ConsoleWrite(console, enc.m_byModuleData[x][y] != 0 ? PreviewDarkModule : PreviewLightModule);
    }
    ConsoleWrite(console, LineFeed);
  }
  ConsoleWrite(console, LineFeed);
}

int16_t EncodeSource(RunRecord& run) {
  const RunSettings& s = run.settings;
  if (s.bSourceRefused) return 0;
  return EncodeSymbol(run.encoder, s.nEccLevel, s.nRequestedVersion, s.bAutoExtend, s.nRequestedMask,
                      reinterpret_cast<const uint8_t*>(s.pszSourceText), s.nSourceLength);
}

void FreeSourceText(RunSettings& settings) {
  std::free(settings.pszSourceText);
  settings.pszSourceText = nullptr;
}

void TraceSettings(const RunSettings& settings, Console& console) {
  // The text is not built while the options are read; never hand printf a null.
  ConsolePrint(console, TraceMain01a, settings.pszSourceText != nullptr ? settings.pszSourceText : TraceNullText);
  ConsolePrint(console, TraceMain01b, settings.pszOutputFile);
}

// The drawn square where the user sees it, with a prompt saying that a key
// ends the run; a square the screen cuts comes with the largest module size
// that would fit.
void ShowScreen(const QrEncoder& enc, const Machine& machine, int16_t side, UserLanguage language) {
  const int imageModules = enc.m_nSideModules + 2 * QuietZoneModules;
  ScreenViewTexts texts;
  texts.terminalTooSmall = InLanguage(language, NoticeTerminalTooSmall);
  texts.keyPrompt = InLanguage(language, PromptKeyEndsRun);
  texts.noTerminal = InLanguage(language, NoticeNoTerminal);
  if (side > CgaHeight) {
    texts.screenCutNotice = InLanguage(language, NoticeScreenCut);
    texts.nFittingModuleSize = static_cast<int16_t>(CgaHeight / imageModules);
  }
  machine.screen.Show(machine.video, side, static_cast<int16_t>(side / imageModules), texts);
}

// A message of the program's own in the run's language.
void SayMessage(const RunSettings& settings, Console& console, const char* message) {
  ConsoleWrite(console, InLanguage(settings.eLanguage, message));
}

// In English a file not written is named, with the system's reason.
void SaySaveFailed(const RunRecord& run, Console& console) {
  const char* message = InLanguage(run.settings.eLanguage, MessageSaveFailed);
  if (message == MessageSaveFailed) {
    ConsoleWrite(console, message);
  } else {
    ConsolePrint(console, message, run.settings.pszOutputFile, OutputFileFailureReason(run.outputFile));
  }
}

// The message of a failure: where the language has a message that names its
// cause, that one, else the program's own message.
void SayFailure(const RunSettings& settings, Console& console, const char* message, FailureCause cause) {
  const char* named = CauseMessageIn(settings.eLanguage, cause);
  if (named == nullptr) {
    SayMessage(settings, console, message);
  } else if (cause == FailureCause::FileUnreadable) {
    ConsolePrint(console, named, settings.pszInputArg, TextFileErrorText(settings.nInputErrorCode));
  } else {
    ConsoleWrite(console, named);
  }
}

// Why the run has no source text or no output.
FailureCause MissingCause(const RunSettings& settings) {
  if (settings.chInputKind == 0) return FailureCause::NoInput;
  if (settings.pszSourceText == nullptr) {
    // A clipboard text that was too long has its length, and has said so.
    const bool clipboard = settings.chInputKind == 'B' || settings.chInputKind == 'G';
    return clipboard && settings.nSourceLength == 0 ? FailureCause::NoClipboardText : FailureCause::None;
  }
  if (settings.nOutputFlags == 0) return FailureCause::NoOutput;
  return FailureCause::None;
}

// Why the source text could not be encoded, where it is not its length.
FailureCause EncodeFailureCause(const RunSettings& settings) {
  if (settings.nInputErrorCode != 0) return FailureCause::FileUnreadable;
  if (!settings.bSourceRefused && settings.nSourceLength == 0) return FailureCause::EmptyText;
  return FailureCause::None;
}

// Writing the image over the input file would destroy the run's own text.
bool InputIsOutput(const RunSettings& settings) {
  const bool readFile = settings.chInputKind == 'F' && settings.nInputErrorCode == 0;
  return readFile && (settings.nOutputFlags & OutputBmpFile) != 0 &&
         NamesSameFile(settings.pszInputArg, settings.pszOutputFile);
}

void PrintResultMessage(int16_t result, const RunRecord& run, Console& console) {
  const RunSettings& settings = run.settings;
  if (result == ResultCapacityOver) {
    SayFailure(settings, console, MessageCapacityOver, EncodeFailureCause(settings));
  } else if (result == ResultFileNotWritten) {
    SaySaveFailed(run, console);
  } else if (settings.bDebug == 1) {
    ConsoleWrite(console, TraceMain07);
  }
}

}  // namespace

void PrintUsage(const RunSettings& settings, Console& console) {
  int16_t count = 0;
  const char* const* lines = UsageLinesIn(settings.eLanguage, count);
  for (int16_t i = 0; i < count; ++i) ConsoleWrite(console, lines[i]);
  if (settings.bDebug != 1) return;
  for (const char* line : ReleaseHistoryLines) ConsoleWrite(console, line);
}

int16_t SaveImage(RunRecord& run, const Machine& machine) {
  const RunSettings& s = run.settings;
  Console& console = machine.console;
  if (s.bDebug == 1) ConsoleWrite(console, TraceSaveImage01);
  if (!EncodeSource(run)) {
    ConsoleWrite(console, DiagnosticErrorCapacity);
    return ResultCapacityOver;
  }
  if (run.encoder.m_nSideModules >= MatrixSide) {
    ConsoleWrite(console, DiagnosticMatrixSizeOver);
    return ResultCapacityOver;
  }
  if (s.bDebug == 1) PrintPreview(run.encoder, console);

  const int16_t side = ImageSidePixels(run.encoder, s.nModuleSize);
  if ((s.nOutputFlags & OutputBmpFile) != 0 &&
      !WriteImageFile(run.imageState, run.fileBuffer, run.outputFile, run.encoder, s.nModuleSize, s.pszOutputFile,
                      side, s.bReverse)) {
    ConsoleWrite(console, DiagnosticBitmapError);
    return ResultFileNotWritten;
  }
  if (s.bDebug == 1) ConsolePrint(console, TraceSaveImage03, s.pszOutputFile);
  if ((s.nOutputFlags & OutputCgaScreen) != 0) {
    DrawOnCga(machine.video, run.encoder, s.nModuleSize, side, s.bReverse);
    ShowScreen(run.encoder, machine, side, s.eLanguage);
    console.WaitForKey();
  }
  return ResultSuccess;
}

int16_t RunDriver(RunRecord& run, const Machine& machine, int argc, const char* const* argv) {
  RunSettings& s = run.settings;
  Console& console = machine.console;
  s.eLanguage = machine.language;
  s.pszOutputFile = "";
  run.source.szTagPrefix[0] = 0;
  run.source.szTagSuffix[0] = 0;
  const InfoRequest request = FirstInfoRequest(argc, argv);
  if (request == InfoRequest::Usage) {
    PrintUsage(s, console);
    return ResultSuccess;
  }
  if (request == InfoRequest::Version) {
    ConsoleWrite(console, VersionLine);
    return ResultSuccess;
  }
  if (argc <= 1) {
    PrintUsage(s, console);
    SayMessage(s, console, MessageMissingParameters);
    return ResultMissingInputOrOutput;
  }
  bool dashHinted = false;
  for (int i = 1; i < argc; ++i) {
    CheckCommandlineParam(s, console, argv[i]);
    HintMistake(s, console, argc, argv, i, dashHinted);
    if (s.bDebug == 1) TraceSettings(s, console);
  }
  if (s.bDebug == 1) {
    ConsoleWrite(console, TraceMain02);
    PrintUsage(s, console);
  }
  AssembleSourceText(s, run.source, console, machine.systemManager);
  if (s.pszSourceText == nullptr || s.nOutputFlags == 0) {
    if (s.bDebug == 1) ConsoleWrite(console, TraceMain03);
    SayFailure(s, console, MessageMissingInputOrOutput, MissingCause(s));
    FreeSourceText(s);
    return ResultMissingInputOrOutput;
  }
  // Refused as a file that could not be written, before anything is.
  if (InputIsOutput(s)) {
    ConsoleWrite(console, DiagnosticBitmapError);
    SayFailure(s, console, MessageSaveFailed, FailureCause::InputIsOutput);
    FreeSourceText(s);
    return ResultFileNotWritten;
  }
  if (s.bDebug == 1) ConsoleWrite(console, TraceMain04);
  const int16_t result = SaveImage(run, machine);
  if (s.bDebug == 1) ConsoleWrite(console, TraceMain05);
  FreeSourceText(s);
  if (s.bDebug == 1) ConsoleWrite(console, TraceMain06);
  PrintResultMessage(result, run, console);
  return result;
}

int DriverMain(int argc, char** argv) {
  PrepareHostProcess();
  // The records lie in zero storage, not as an image in the executable (on
  // MS-DOS 50 KB of the file would be zeros); the constructor gives the
  // settings their initial values as the run starts.
  alignas(RunRecord) static unsigned char records[sizeof(RunRecord)];
  RunRecord& run = *new (records) RunRecord;
  const Machine machine{HostConsole(), HostVideoMemory(), HostSystemManager(), HostTerminalScreen(),
                        HostUserLanguage()};
  return RunDriver(run, machine, argc, argv);
}

}  // namespace tarvo
