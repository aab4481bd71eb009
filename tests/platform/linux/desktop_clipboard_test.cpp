/*
 * Checks the way text takes from the desktop's clipboard into the program: a helper is chosen by
 * the display variables, run under a time limit and read up to a bound, and its output becomes a
 * one-line or many-line representation, in code page 932 where it can. The helpers are shell
 * scripts written by each test, so a test decides how they behave and reads in a log how they were
 * called. Tests that start a helper also check that no child process is left behind.
 */
#include "platform/linux/desktop_clipboard.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/clipboard.h"
#include "platform/linux/desktop_clipboard_internal.h"
#include "tests/support/recording_console.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::ReadFileBytes;
using test::ScopedEnvironment;
using test::TempDir;
using test::WriteFileBytes;

// Helper programs of its own in a folder that is the whole PATH, so that the
// real ones are out of reach. Each records how it was started in calls.log.
class FakeHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    // With only this folder in PATH, the scripts must name the system's tools by their full paths.
    environment_.Set("PATH", dir_.Path());
    // Cleared so that the desktop the tests happen to run on has no say in which helper is chosen.
    environment_.Clear("DISPLAY");
    environment_.Clear("WAYLAND_DISPLAY");
  }

  // body runs after the record of the call.
  void AddHelper(const std::string& name, const std::string& body) {
    const std::string path = dir_.Path(name);
    // The record holds the script's name, its arguments and where its input and error output lead,
    // for example "xclip -selection clipboard -o in=/dev/null err=/dev/null". $$ is the script's
    // own process even inside $(...), so the links read are the script's and not those of
    // readlink.
    WriteFileBytes(path, "#!/bin/sh\n"
                         "echo \"$(/usr/bin/basename \"$0\") $* in=$(/usr/bin/readlink /proc/$$/fd/0)"
                         " err=$(/usr/bin/readlink /proc/$$/fd/2)\" >> " +
                             dir_.Path("calls.log") + "\n" + body + "\n");
    // Without the execute permission the script could not be started and would count as missing.
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  std::string Calls() const { return ReadFileBytes(dir_.Path("calls.log")); }
  std::string Script(const std::string& name) const { return dir_.Path(name); }

  ScopedEnvironment environment_;
  TempDir dir_;
};

// Keeps a null pointer apart from an empty text, and goes by the length because the output may
// hold zero bytes.
std::string Text(const HelperOutput& output) {
  return output.pbyText == nullptr ? std::string("<none>") : std::string(output.pbyText, output.nLength);
}

// No child of this test process is left unreaped.
bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// A Wayland display asks for wl-paste, an X display for xclip and then xsel. When both displays
// are set and wl-paste is missing, the search goes on to the X helpers. Without a display no
// helper is started, even though all three exist.
TEST_F(FakeHelpers, TheHelperFollowsTheDisplaysSet) {
  const struct {
    const char* name;
    const char* wayland;
    const char* display;
    const char* helpers;  // which fake helpers exist
    int result;
    const char* calls;
  } cases[] = {
      {"NoDisplay", nullptr, nullptr, "wl-paste xclip xsel", 0, ""},
      {"Wayland", "wayland-0", nullptr, "wl-paste xclip xsel", 1,
       "wl-paste --no-newline in=/dev/null err=/dev/null\n"},
      {"X", nullptr, ":5", "wl-paste xclip xsel", 1, "xclip -selection clipboard -o in=/dev/null err=/dev/null\n"},
      {"XWithoutXclip", nullptr, ":5", "xsel", 1, "xsel --clipboard --output in=/dev/null err=/dev/null\n"},
      {"WaylandWithoutWlPaste", "wayland-0", ":5", "xclip", 1,
       "xclip -selection clipboard -o in=/dev/null err=/dev/null\n"},
      {"NoHelper", "wayland-0", ":5", "", 0, ""},
  };
  for (const auto& c : cases) {
    // The log is appended to and the scripts stay in the folder, so both are removed before each
    // case.
    std::remove(dir_.Path("calls.log").c_str());
    for (const char* name : {"wl-paste", "xclip", "xsel"}) std::remove(Script(name).c_str());
    for (const char* name : {"wl-paste", "xclip", "xsel"}) {
      // A plain substring search is enough, since none of the three names is contained in another.
      if (std::strstr(c.helpers, name) != nullptr) AddHelper(name, std::string("printf 'from ") + name + "'");
    }
    // Lives for one round only, so the displays of one case are not seen by the next.
    ScopedEnvironment displays;
    if (c.wayland != nullptr) displays.Set("WAYLAND_DISPLAY", c.wayland);
    if (c.display != nullptr) displays.Set("DISPLAY", c.display);
    HelperOutput output;
    EXPECT_EQ(ReadDesktopClipboard(output), c.result) << c.name;
    EXPECT_EQ(Calls(), c.calls) << c.name;
    if (c.result == 1) {
      // The first word of the expected call names the helper whose text must come back: "xsel
      // --clipboard --output ..." asks for "from xsel".
      const std::string helper = std::string(c.calls).substr(0, std::strcspn(c.calls, " "));
      EXPECT_EQ(Text(output), "from " + helper) << c.name;
    }
    // The caller owns the output and releases it with free, which also accepts the null of a read
    // that found nothing.
    std::free(output.pbyText);
  }
  EXPECT_TRUE(NoChildLeft());
}

// Only a helper that cannot be started leads to the next one. One that ran and failed ends the
// read, and the part it had printed is thrown away.
TEST_F(FakeHelpers, AHelperThatFailsEndsTheReadWithoutTheNext) {
  AddHelper("xclip", "printf partial; exit 1");
  AddHelper("xsel", "printf other");
  environment_.Set("DISPLAY", ":5");
  HelperOutput output;
  EXPECT_EQ(ReadDesktopClipboard(output), 0);
  EXPECT_EQ(output.pbyText, nullptr);
  EXPECT_EQ(Calls(), "xclip -selection clipboard -o in=/dev/null err=/dev/null\n");
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(FakeHelpers, OutputIsReadUpToTheBound) {
  const struct {
    size_t written;
    // Output of exactly the bound is whole; a single byte more sets bCut, and the text keeps the
    // bound's length.
    size_t kept;
    int cut;
  } cases[] = {{0, 0, 0}, {5000, 5000, 0}, {ClipboardCaptureBytes, ClipboardCaptureBytes, 0},
               {ClipboardCaptureBytes + 1, ClipboardCaptureBytes, 1}, {1000000, ClipboardCaptureBytes, 1}};
  for (const auto& c : cases) {
    AddHelper("many", "exec /usr/bin/head -c " + std::to_string(c.written) + " /dev/zero");
    const char* const argv[] = {"many", nullptr};
    HelperOutput output;
    // The result is 1 for a cut text as well, although the helper may not have finished writing by
    // itself.
    EXPECT_EQ(RunClipboardHelper(argv, ClipboardHelperTimeLimitMs, output), 1) << c.written;
    EXPECT_EQ(output.nLength, c.kept) << c.written;
    EXPECT_EQ(output.bCut, c.cut) << c.written;
    std::free(output.pbyText);
  }
  EXPECT_TRUE(NoChildLeft());
}

// The exit counts as well as the output: a helper that closes its output and sleeps on must still
// be stopped by the time limit, and text printed before an error exit or a signal is not handed
// out.
TEST_F(FakeHelpers, AHungOrFailingHelperGivesNothingAndIsReaped) {
  const struct {
    const char* name;
    const char* body;
    int result;
  } cases[] = {
      {"Hangs", "printf some; exec /bin/sleep 30", 0},
      {"ClosesItsOutputAndHangs", "printf some; exec >&-; exec /bin/sleep 30", 0},
      {"ExitsWithAnError", "printf some; exit 3", 0},
      {"KilledBySignal", "printf some; kill -9 $$", 0},
  };
  for (const auto& c : cases) {
    AddHelper("helper", c.body);
    const char* const argv[] = {"helper", nullptr};
    HelperOutput output;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunClipboardHelper(argv, 300, output), c.result) << c.name;
    // Well before the helper's own 30 seconds are up.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
    EXPECT_EQ(output.pbyText, nullptr) << c.name;
    EXPECT_TRUE(NoChildLeft()) << c.name;
  }
}

// True once the process is gone or a zombie that nobody runs, within a few
// seconds (a reparented zombie waits for its new parent to reap it).
bool EndsSoon(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the command name, as in "123 (sleep) Z 1". The name may hold a
    // parenthesis itself, so the last one is the one to look for.
    const size_t close = stat.rfind(')');
    // An empty read means the process has no entry under /proc any more.
    if (stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// What a helper starts ends with it: it leads a process group of its own,
// which is ended when the helper is done or stopped.
TEST_F(FakeHelpers, WhatAHelperStartsDoesNotOutliveIt) {
  const struct {
    const char* name;
    const char* body;
    int result;
    // Null where the text is not compared, as for the output cut at the bound.
    const char* text;
  } cases[] = {
      // The sleeper keeps the output open, so the helper looks hung.
      {"GrandchildHoldsTheOutput", "/bin/sleep 30 & echo $! > sleeper.pid; printf x", 0, "<none>"},
      {"GrandchildLeftBehind", "(exec >/dev/null; exec /bin/sleep 30) & echo $! > sleeper.pid; printf x", 1, "x"},
      {"GrandchildOfAHelperCutAtTheBound",
       "(exec >/dev/null; exec /bin/sleep 30) & echo $! > sleeper.pid; exec /usr/bin/head -c 100000 /dev/zero", 1,
       nullptr},
  };
  for (const auto& c : cases) {
    std::remove(dir_.Path("sleeper.pid").c_str());
    // The change of folder puts sleeper.pid where the test looks for it. In the bodies, exec turns
    // the background shell into the sleep itself, so $! is the sleeper's process number; sending
    // its output to /dev/null keeps it from holding the helper's output open.
    AddHelper("helper", std::string("cd ") + dir_.Path() + "; " + c.body);
    const char* const argv[] = {"helper", nullptr};
    HelperOutput output;
    const auto start = std::chrono::steady_clock::now();
    // In the first case the sleeper still holds the output after the helper has exited, so the 500
    // ms run out and the result is 0 although x was printed.
    EXPECT_EQ(RunClipboardHelper(argv, 500, output), c.result) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
    if (c.text != nullptr) {
      EXPECT_EQ(Text(output), c.text) << c.name;
    }
    std::free(output.pbyText);
    const std::string sleeper = ReadFileBytes(dir_.Path("sleeper.pid"));
    // Stops here when no number was recorded, since std::stol throws on an empty text.
    ASSERT_FALSE(sleeper.empty()) << c.name;
    EXPECT_TRUE(EndsSoon(static_cast<pid_t>(std::stol(sleeper)))) << c.name;
    EXPECT_TRUE(NoChildLeft()) << c.name;
  }
}

// Launchers may start the run with SIGCHLD ignored, which would let the
// kernel reap the helper before its status is read.
TEST_F(FakeHelpers, AHelperIsReadWhenTheRunStartedWithChildSignalsIgnored) {
  AddHelper("helper", "printf 'from helper'");
  struct sigaction ignore {};
  // While SIGCHLD is ignored, the kernel discards a child's exit status, and a wait for that child
  // ends with ECHILD.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &before), 0);
  const char* const argv[] = {"helper", nullptr};
  HelperOutput output;
  const int result = RunClipboardHelper(argv, ClipboardHelperTimeLimitMs, output);
  // Put back before the checks, so that NoChildLeft and later tests run under the earlier setting.
  sigaction(SIGCHLD, &before, nullptr);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Text(output), "from helper");
  std::free(output.pbyText);
  EXPECT_TRUE(NoChildLeft());
}

// The signals of a signal set, as the SigBlk line of /proc/PID/status shows
// them: bit n-1 for signal n.
unsigned long long MaskBits(const sigset_t& set) {
  unsigned long long bits = 0;
  for (int s = 1; s < 64 && s < NSIG; ++s) {
    // SIGTERM, signal 15, sets bit 14, which is 4000h.
    if (sigismember(&set, s) == 1) bits |= 1ULL << (s - 1);
  }
  return bits;
}

unsigned long long CurrentMaskBits() {
  sigset_t current;
  // With a null new set nothing is changed; the call only reads the current mask.
  sigprocmask(SIG_BLOCK, nullptr, &current);
  return MaskBits(current);
}

// The ending signals are held back only while the helper runs: the helper
// runs with the caller's mask, the caller gets its mask back as it was, and
// a signal the caller already blocked and has pending neither cuts the read
// short nor is lost.
TEST_F(FakeHelpers, TheHelperRunsWithTheCallersSignalMaskAndTheMaskIsGivenBack) {
  // The helper prints its own SigBlk line as hex digits, which makes the mask it was started with
  // the text that is read back.
  AddHelper("helper", "printf '%s' \"$(/usr/bin/sed -n 's/^SigBlk:[[:space:]]*//p' /proc/$$/status)\"");
  sigset_t blocked, before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigaddset(&blocked, SIGTERM);
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &blocked, &before), 0);
  // SIGTERM is blocked by now, so raising it leaves it pending instead of ending the test process.
  ASSERT_EQ(raise(SIGTERM), 0);
  const unsigned long long callerMask = CurrentMaskBits();
  const char* const argv[] = {"helper", nullptr};
  HelperOutput output;
  const int result = RunClipboardHelper(argv, ClipboardHelperTimeLimitMs, output);
  // Mask and pending signals are taken right after the run, before the cleanup below changes both.
  const unsigned long long maskAfter = CurrentMaskBits();
  sigset_t pending;
  sigpending(&pending);
  const int stillPending = sigismember(&pending, SIGTERM);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  const timespec now{0, 0};
  // Takes the pending SIGTERM without waiting. Were it still pending when the old mask returns, it
  // would be delivered and end the test process.
  sigtimedwait(&term, nullptr, &now);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  // The first ASSERT after the run comes only once the mask is restored, because a failing one
  // leaves the test at once.
  ASSERT_EQ(result, 1);
  EXPECT_EQ(std::stoull(Text(output), nullptr, 16), callerMask) << Text(output);
  EXPECT_EQ(maskAfter, callerMask);
  EXPECT_EQ(stillPending, 1);
  std::free(output.pbyText);
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(FakeHelpers, AMissingHelperCannotBeStarted) {
  const char* const argv[] = {"no-such-helper", nullptr};
  HelperOutput output;
  // -1 says that the helper could not be started, as distinct from the 0 of one that ran and
  // failed.
  EXPECT_EQ(RunClipboardHelper(argv, ClipboardHelperTimeLimitMs, output), -1);
  EXPECT_EQ(output.pbyText, nullptr);
}

// The service over a fake xclip, through the import the program uses.
TEST_F(FakeHelpers, TheImportReadsTheDesktopClipboard) {
  environment_.Set("DISPLAY", ":5");
  test::RecordingConsole console;
  char buffer[ClipboardBufferBytes];
  // Carried over from case to case, so the import has to set it each time: the unknown name must
  // bring it from FFFFh back to 0.
  uint16_t found = 0;
  const struct {
    const char* name;
    const char* helper;  // body of the fake xclip
    const char* representation;
    uint16_t result;
    // The length found is reported even when nothing is delivered: 5000 characters give a result
    // of 0 and a found length of 5000, and output cut at the capture bound gives FFFFh.
    uint16_t found;
    // Two zero bytes follow the delivered text and are not counted in the result: "one" gives 3
    // and fills five bytes. Empty data means that the buffer must be left alone.
    std::string data;
  } cases[] = {
      {"FirstLine", "printf 'one\\ntwo\\n'", "TEXT", 3, 3, std::string("one\0\0", 5)},
      {"AllLines", "printf 'one\\ntwo\\n'", "GLEDBIN", 10, 10, std::string("one\r\ntwo\r\n\0\0", 12)},
      {"Japanese", "printf '\\346\\274\\242'", "TEXT", 2, 2, std::string("\x8a\xbf\0\0", 4)},
      {"TooLong", "exec /usr/bin/head -c 5000 /dev/zero | /usr/bin/tr '\\0' a", "TEXT", 0, 5000, ""},
      {"FarTooLong", "exec /usr/bin/head -c 100000 /dev/zero | /usr/bin/tr '\\0' a", "GLEDBIN", 0, 0xFFFF, ""},
      {"UnknownName", "printf x", "OTHER", 0, 0, ""},
      {"EmptyClipboard", "exit 1", "TEXT", 1, 0, ""},
  };
  for (const auto& c : cases) {
    AddHelper("xclip", c.helper);
    // The X fill shows that the closing zeros were written by the import and were not there
    // before.
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(ImportClipboard(DesktopClipboard(), console, c.representation, buffer, found), c.result) << c.name;
    EXPECT_EQ(found, c.found) << c.name;
    const std::string expected = c.data.empty() ? std::string("X") : c.data;
    EXPECT_EQ(std::string(buffer, expected.size()), expected) << c.name;
  }
  EXPECT_TRUE(NoChildLeft());
}

TEST(DesktopClipboard, WithoutAnOpenClipboardNothingIsFound) {
  // The sevens are marks: a failed search must leave both outputs as they were.
  uint16_t index = 7, length = 7;
  SmArguments find;
  find.pszName = "TEXT";
  find.pnIndexOut = &index;
  find.pnLengthOut = &length;
  // Closes whatever an earlier test may have left open, so the search meets a closed clipboard in
  // any test order.
  SmCall(DesktopClipboard(), SmCloseClipboard);
  EXPECT_NE(SmCall(DesktopClipboard(), SmFindRepresentation, find), 0);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(length, 7);
}

HelperOutput Captured(const std::string& text, int cut = 0) {
  HelperOutput output;
  // Points into the given string without copying it, so the string must outlive the result, and
  // the pointer must not be freed.
  output.pbyText = const_cast<char*>(text.data());
  output.nLength = text.size();
  output.bCut = cut;
  return output;
}

// A CR LF pair, a lone CR and a lone LF each count as one break. The one-line form ends before the
// first of them, and the many-line form writes each as CR LF, so "b\r\r" becomes b and two breaks.
// Conversion covers the whole text or none of it: one character without a form in code page 932,
// such as the euro sign, keeps its convertible neighbour in UTF-8 too.
TEST(ClipboardRepresentation, OneLineOrAllLinesInCodePage932WhereItCan) {
  const struct {
    const char* name;
    std::string text;
    int multiLine;
    std::string data;
  } cases[] = {
      {"TextIsTheFirstLine", "line one\nline two", 0, "line one"},
      {"TextEndsAtCr", "a\r\nb", 0, "a"},
      {"TextOfALeadingBreakIsEmpty", "\nb", 0, ""},
      {"GledbinBreaksBecomeCrLf", "a\nb\r\nc\rd\n", 1, "a\r\nb\r\nc\r\nd\r\n"},
      {"GledbinDoubleBreaks", "a\n\nb\r\r", 1, "a\r\n\r\nb\r\n\r\n"},
      {"JapaneseConverts", "漢字\nかな", 1, "\x8a\xbf\x8e\x9a\r\n\x82\xa9\x82\xc8"},
      {"TextWithoutFormStaysUtf8", "caf\xc3\xa9\nx", 0, "caf\xc3\xa9"},
      {"OneCharacterWithoutFormKeepsAll", "漢\xe2\x82\xac", 1, "漢\xe2\x82\xac"},
      {"ZeroBytesPass", std::string("a\0b", 3), 1, std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    ClipboardRepresentation out;
    ASSERT_EQ(BuildClipboardRepresentation(Captured(c.text), c.multiLine, out), 1) << c.name;
    EXPECT_EQ(std::string(out.pbyData, out.nLength), c.data) << c.name;
    EXPECT_EQ(out.nReportedLength, c.data.size()) << c.name;
    // The representation has a buffer of its own, which the caller frees; the captured text stays
    // with the table.
    std::free(out.pbyData);
  }
}

TEST(ClipboardRepresentation, LengthsPastTheWordOrTheBoundAreReportedAsTheLargest) {
  const struct {
    const char* name;
    std::string text;
    int cut;
    int multiLine;
    // 40000 line feeds grow to 80000 bytes, more than 16 bits can count, so the largest length is
    // reported. The full length of a cut text is unknown and gets the same value, unless the first
    // line had already ended before the cut: "abc" and a break report 3.
    uint16_t reported;
  } cases[] = {
      {"Long", std::string(5000, 'a'), 0, 1, 5000},
      {"LineBreaksDoubleIt", std::string(40000, '\n'), 0, 1, LongestReportedLength},
      {"CutText", std::string(ClipboardCaptureBytes, 'a'), 1, 0, LongestReportedLength},
      {"CutGledbin", "a\n" + std::string(ClipboardCaptureBytes - 2, 'b'), 1, 1, LongestReportedLength},
      {"CutTextWithItsLineWhole", "abc\n" + std::string(ClipboardCaptureBytes - 4, 'b'), 1, 0, 3},
      {"CutTextWithItsLineEndedByALoneCr", "abc\r" + std::string(ClipboardCaptureBytes - 4, 'b'), 1, 0, 3},
  };
  for (const auto& c : cases) {
    ClipboardRepresentation out;
    ASSERT_EQ(BuildClipboardRepresentation(Captured(c.text, c.cut), c.multiLine, out), 1) << c.name;
    EXPECT_EQ(out.nReportedLength, c.reported) << c.name;
    std::free(out.pbyData);
  }
}

}  // namespace
}  // namespace tarvo
