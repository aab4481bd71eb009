#include "app/driver.h"
#include "app/options.h"

#include <cstdlib>
#include <new>

#include "app/image_file.h"
#include "app/messages.h"
#include "app/screen_cut_notice.h"
#include "output/cga_renderer.h"
#include "output/raster.h"
#include "platform/host.h"
#include "platform/output_target.h"
#include "platform/same_file.h"
#include "qr/encode_symbol.h"

namespace tarvo {
namespace {

// The module matrix holds the symbols up to version 38 (169 modules a side).
constexpr int16_t FirstUnwrittenVersion = (MatrixSide - 17 + 3) / 4;
static_assert(4 * FirstUnwrittenVersion + 17 >= MatrixSide && 4 * FirstUnwrittenVersion + 13 < MatrixSide,
              "version 39 is the first the matrix cannot hold");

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
// ends the run; a square the palmtop's screen cuts comes with the largest
// module size that would fit there.
void ShowScreen(const QrEncoder& enc, const Machine& machine, int16_t side, int16_t reverse, UserLanguage language) {
  const int imageModules = enc.m_nSideModules + 2 * QuietZoneModules;
  const int16_t moduleSize = static_cast<int16_t>(side / imageModules);
  ScreenViewTexts texts;
  texts.terminalTooSmall = InLanguage(language, NoticeTerminalTooSmall);
  texts.keyPrompt = InLanguage(language, PromptKeyEndsRun);
  texts.noTerminal = InLanguage(language, NoticeNoTerminal);
  if (side > CgaHeight) {
    texts.screenCutNotice = PalmtopScreenCutNoticeIn(language);
    texts.nFittingModuleSize = static_cast<int16_t>(CgaHeight / imageModules);
  }
  machine.screen.Show(machine.video, CgaSquare(enc, moduleSize, reverse), side, moduleSize, texts);
}

// A message of the program's own in the run's language.
void SayMessage(const RunSettings& settings, Console& console, const char* message) {
  ConsoleWrite(console, InLanguage(settings.eLanguage, message));
}

// The line of a cause with its values: the file and the system's reason in
// the run's language, or the version asked for.
void SayCauseLine(const RunRecord& run, Console& console, const char* line, FailureCause cause) {
  const RunSettings& settings = run.settings;
  if (cause == FailureCause::FileUnreadable) {
    ConsolePrint(console, line, settings.pszInputArg,
                 SystemReasonIn(settings.eLanguage, TextFileErrorText(settings.nInputErrorCode)));
  } else if (cause == FailureCause::FileNotWritten) {
    ConsolePrint(console, line, settings.pszOutputFile,
                 SystemReasonIn(settings.eLanguage, OutputFileFailureReason(run.outputFile)));
  } else if (cause == FailureCause::TextOverVersion) {
    ConsolePrint(console, line, settings.nRequestedVersion);
  } else {
    ConsoleWrite(console, line);
  }
}

// The message of a failure. English says the line that names the cause in
// place of the program's own message; Japanese says its own message as it
// stands and the cause's line beside it, on the notices.
void SayFailure(const RunRecord& run, Console& console, const char* message, FailureCause cause) {
  const RunSettings& settings = run.settings;
  const char* line = CauseMessageIn(settings.eLanguage, cause);
  const bool english = settings.eLanguage == UserLanguage::English;
  if (line == nullptr || !english) SayMessage(settings, console, message);
  if (line != nullptr) SayCauseLine(run, english ? console : console.Notices(), line, cause);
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

// Why the source text has no symbol that is written: it could not be
// encoded at all, or only in a version the module matrix does not hold.
FailureCause CapacityCause(const RunRecord& run) {
  const RunSettings& settings = run.settings;
  if (run.encoder.m_nSideModules >= MatrixSide) {
    return settings.nRequestedVersion >= FirstUnwrittenVersion ? FailureCause::VersionNotWritten
                                                                : FailureCause::TextNeedsVersion39;
  }
  if (settings.nInputErrorCode != 0) {
    return settings.pszInputArg[0] == '\0' ? FailureCause::NoInputFileName : FailureCause::FileUnreadable;
  }
  if (!settings.bSourceRefused && settings.nSourceLength == 0) return FailureCause::EmptyText;
  if (settings.bAutoExtend == 0 && settings.nRequestedVersion != 0) return FailureCause::TextOverVersion;
  return FailureCause::TextTooLong;
}

FailureCause WriteCause(const RunRecord& run) {
  if (run.bImageToTerminal) return FailureCause::ImageToTerminal;
  if (run.settings.pszOutputFile[0] == '\0') return FailureCause::NoOutputFileName;
  return FailureCause::FileNotWritten;
}

// Writing the image over the input file would destroy the run's own text.
bool InputIsOutput(const RunSettings& settings) {
  const bool readFile = settings.chInputKind == 'F' && settings.nInputErrorCode == 0;
  return readFile && (settings.nOutputFlags & OutputBmpFile) != 0 &&
         NameReachesInputFile(settings.inputFile, settings.pszOutputFile);
}

// A BMP or PNG file's bytes are no text: a terminal would take them as
// controls. Text formats may go.
bool ImageWouldReachTerminal(const RunSettings& settings) {
  return ImageFileIsBinary(settings.pszOutputFile) && OutputLeadsToTerminal(settings.pszOutputFile);
}

void PrintResultMessage(int16_t result, const RunRecord& run, Console& console) {
  if (result == ResultCapacityOver) {
    SayFailure(run, console, MessageCapacityOver, CapacityCause(run));
  } else if (result == ResultFileNotWritten) {
    SayFailure(run, console, MessageSaveFailed, WriteCause(run));
  } else if (run.settings.bDebug == 1) {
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
  if ((s.nOutputFlags & OutputBmpFile) != 0) {
    run.bImageToTerminal = ImageWouldReachTerminal(s) ? 1 : 0;
    if (run.bImageToTerminal != 0 || !WriteImageFile(run.imageState, run.fileBuffer, run.outputFile, run.encoder,
                                                     s.nModuleSize, s.pszOutputFile, side, s.bReverse)) {
      ConsoleWrite(console, DiagnosticBitmapError);
      return ResultFileNotWritten;
    }
  }
  if (s.bDebug == 1) ConsolePrint(console, TraceSaveImage03, s.pszOutputFile);
  if ((s.nOutputFlags & OutputCgaScreen) != 0) {
    DrawOnCga(machine.video, run.encoder, s.nModuleSize, side, s.bReverse);
    ShowScreen(run.encoder, machine, side, s.bReverse, s.eLanguage);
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
    SayFailure(run, console, MessageMissingInputOrOutput, MissingCause(s));
    FreeSourceText(s);
    return ResultMissingInputOrOutput;
  }
  // Refused as a file that could not be written, before anything is.
  if (InputIsOutput(s)) {
    ConsoleWrite(console, DiagnosticBitmapError);
    SayFailure(run, console, MessageSaveFailed, FailureCause::InputIsOutput);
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
  // The encoder reads the source text for the last time before it builds the
  // matrix: until then a text too long for a small heap (MS-DOS) lives there.
  LendHostHeapRoom(run.encoder.m_byModuleData, sizeof run.encoder.m_byModuleData);
  const Machine machine{HostConsole(), HostVideoMemory(), HostSystemManager(), HostTerminalScreen(),
                        HostUserLanguage()};
  const int16_t result = RunDriver(run, machine, argc, argv);
  machine.console.FinishLine();
  return result;
}

}  // namespace tarvo
