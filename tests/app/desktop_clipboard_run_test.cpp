// The real executable takes its text from a real desktop clipboard: an X
// server of the test's own, texts put there with xclip, symbols read back with
// ZXingReader. A fake xclip that hangs shows what an ending signal does to it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/messages.h"
#include "tests/app/cli_decoders.h"
#include "tests/support/run_executable.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"

namespace tarvo {
namespace {

using test::PathExists;
using test::ProcessResult;
using test::RunTarvo;

// A display of its own with the run's environment pointing at it.
class DesktopClipboardRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!display_.Start(why)) GTEST_SKIP() << "no X server for the desktop clipboard: " << why;
    environment_.Set("DISPLAY", display_.Name());
    environment_.Clear("WAYLAND_DISPLAY");
  }

  test::VirtualDisplay display_;
  test::ScopedEnvironment environment_;
  test::TempDir dir_;
};

TEST_F(DesktopClipboardRun, ACopiedTextBecomesTheSymbol) {
  const struct {
    const char* name;
    std::string clipboard;  // UTF-8, as the desktop holds it
    std::string text;       // what /IB encodes
    std::string lines;      // what /IG encodes
  } cases[] = {
      {"Url", "https://example.com/tarvo?q=1", "https://example.com/tarvo?q=1", "https://example.com/tarvo?q=1"},
      {"TwoLines", "first line\nsecond line", "first line", "first line\r\nsecond line"},
      // 漢字テキスト in code page 932, stored in kanji mode
      {"Japanese", "漢字テキスト", "\x8a\xbf\x8e\x9a\x83\x65\x83\x4c\x83\x58\x83\x67",
       "\x8a\xbf\x8e\x9a\x83\x65\x83\x4c\x83\x58\x83\x67"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(display_.SetClipboard(c.clipboard)) << c.name;
    for (const char* option : {"/IB", "/IG"}) {
      const std::string bmp = dir_.Path(std::string(c.name) + option[2] + ".bmp");
      const ProcessResult r = RunTarvo({option, "/OF" + bmp});
      EXPECT_EQ(r.exitStatus, 0) << c.name << option;
      EXPECT_EQ(r.standardOutput, "") << c.name << option;
      const auto decoded = test::DecodeWithZxingReader(bmp);
      ASSERT_TRUE(decoded.has_value()) << c.name << option;
      EXPECT_EQ(decoded->bytes, option[2] == 'B' ? c.text : c.lines) << c.name << option;
    }
  }
}

// Hotkey launchers may start the run with SIGCHLD ignored; the clipboard is
// read all the same.
TEST_F(DesktopClipboardRun, ARunStartedWithChildSignalsIgnoredReadsTheClipboard) {
  ASSERT_TRUE(display_.SetClipboard("copied text"));
  const std::string bmp = dir_.Path("ignored.bmp");
  const ProcessResult r =
      test::RunProcess("env", {"--ignore-signal=CHLD", test::TarvoExecutable(), "/IB", "/OF" + bmp});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.standardOutput, "");
  const auto decoded = test::DecodeWithZxingReader(bmp);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bytes, "copied text");
}

TEST_F(DesktopClipboardRun, ATextLongerThanTheClipboardBufferIsRefused) {
  ASSERT_TRUE(display_.SetClipboard(std::string(3000, 'a')));
  const std::string refusal = std::string(MessageClipboardOver) + MessageMissingInputOrOutput;
  const std::vector<std::vector<std::string>> runs = {
      {"/IB"}, {"/IG"}, {"/KA", "/IB"}, {"/KD", "/IG"}};
  for (std::vector<std::string> args : runs) {
    const std::string bmp = dir_.Path("long.bmp");
    args.push_back("/OF" + bmp);
    const ProcessResult r = RunTarvo(args);
    EXPECT_EQ(r.exitStatus, 1) << args[0];
    EXPECT_EQ(r.standardOutput, refusal) << args[0];
    EXPECT_FALSE(PathExists(bmp)) << args[0];
  }
}

// A fake xclip, alone on the PATH, that hangs after writing "its pid, tarvo's
// pid[, its child's pid]" to a file; DISPLAY names a display nobody serves.
class HungHelperRun : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.Set("PATH", dir_.Path());
    environment_.Set("DISPLAY", ":5");
    environment_.Clear("WAYLAND_DISPLAY");
  }

  void AddXclip(const std::string& body) {
    const std::string path = dir_.Path("xclip");
    test::WriteFileBytes(path, "#!/bin/sh\n" + body + "\n");
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  std::string PidsFile() const { return dir_.Path("pids"); }

  test::ScopedEnvironment environment_;
  test::TempDir dir_;
};

struct HelperPids {
  pid_t helper = 0;
  pid_t tarvo = 0;
  pid_t child = 0;  // 0: the helper started none
};

// Waits until the helper has written its line, then sends the signal to
// tarvo (only to a process that runs the tarvo executable).
class SignalOnceTheHelperRuns {
 public:
  SignalOnceTheHelperRuns(const std::string& pidsFile, int signalNumber)
      : thread_([this, pidsFile, signalNumber] { Run(pidsFile, signalNumber); }) {}
  ~SignalOnceTheHelperRuns() { Join(); }
  SignalOnceTheHelperRuns(const SignalOnceTheHelperRuns&) = delete;
  SignalOnceTheHelperRuns& operator=(const SignalOnceTheHelperRuns&) = delete;

  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool sent = false;
  HelperPids pids;
  std::chrono::steady_clock::time_point sentAt;

 private:
  void Run(const std::string& pidsFile, int signalNumber) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
      line = test::ReadFileBytes(pidsFile);
      if (!line.empty() && line.back() == '\n') break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::istringstream(line) >> pids.helper >> pids.tarvo >> pids.child;
    if (pids.helper <= 1 || pids.tarvo <= 1) return;
    std::error_code ignored;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pids.tarvo) + "/exe", ignored);
    if (exe != std::filesystem::path(test::TarvoExecutable())) return;
    sentAt = std::chrono::steady_clock::now();
    sent = kill(pids.tarvo, signalNumber) == 0;
  }

  std::thread thread_;
};

bool Exists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// True once the process is gone or a zombie that nobody runs, within a few
// seconds (a reparented zombie waits for its new parent to reap it).
bool EndsSoon(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string stat = test::ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A helper that outlived a failed test is ended here, with its group.
void EndLeftovers(const HelperPids& pids) {
  if (pids.helper > 1 && Exists(pids.helper)) kill(-pids.helper, SIGKILL);
  if (pids.child > 1 && Exists(pids.child)) kill(pids.child, SIGKILL);
}

const struct {
  const char* name;
  const char* body;  // %s: the pids file
} HungHelpers[] = {
    {"Hangs", "echo \"$$ $PPID\" > '%s'; exec /bin/sleep 60"},
    {"HangsWaitingForItsChild", "/bin/sleep 60 & echo \"$$ $PPID $!\" > '%s'; wait"},
};

std::string HelperBody(const char* body, const std::string& pidsFile) {
  std::string text = body;
  text.replace(text.find("%s"), 2, pidsFile);
  return text;
}

// The helper leads a process group of its own, out of reach of a terminal's
// Ctrl-C and of signals sent to the run's group: the run ends it first.
TEST_F(HungHelperRun, AnEndingSignalEndsTheHelperThenTheRunAsTheSignalWould) {
  for (const auto& helper : HungHelpers) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                   SIGXCPU, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
      const std::string name = std::string(helper.name) + " " + strsignal(signalNumber);
      std::remove(PidsFile().c_str());
      AddXclip(HelperBody(helper.body, PidsFile()));
      const std::string bmp = dir_.Path("x.bmp");
      test::ProcessOptions options;
      options.timeoutSeconds = 30;
      SignalOnceTheHelperRuns signaller(PidsFile(), signalNumber);
      const ProcessResult r = RunTarvo({"/IB", "/OF" + bmp}, options);
      const auto endedAt = std::chrono::steady_clock::now();
      signaller.Join();
      ASSERT_TRUE(signaller.sent) << name << ": the helper never wrote its pids";
      EXPECT_EQ(r.termSignal, signalNumber) << name;
      EXPECT_FALSE(r.timedOut) << name;
      // Well within the helper's time limit of 3 seconds.
      EXPECT_LT(endedAt - signaller.sentAt, std::chrono::seconds(2)) << name;
      // The run reaps the helper before it ends.
      EXPECT_FALSE(Exists(signaller.pids.helper)) << name << ": the helper outlived the run";
      if (signaller.pids.child != 0) {
        EXPECT_TRUE(EndsSoon(signaller.pids.child)) << name << ": the helper's child outlived the run";
      }
      EXPECT_FALSE(PathExists(bmp)) << name;
      EndLeftovers(signaller.pids);
    }
  }
}

// nohup and the like: a signal ignored at the start stays ignored, and the
// hung helper is ended at its time limit as without the signal.
TEST_F(HungHelperRun, ASignalIgnoredAtTheStartLeavesTheRunToTheTimeLimit) {
  const struct {
    int signalNumber;
    const char* ignore;
  } cases[] = {{SIGINT, "--ignore-signal=INT"}, {SIGHUP, "--ignore-signal=HUP"}};
  for (const auto& c : cases) {
    const std::string name = strsignal(c.signalNumber);
    std::remove(PidsFile().c_str());
    AddXclip(HelperBody(HungHelpers[1].body, PidsFile()));
    const std::string bmp = dir_.Path("x.bmp");
    test::ProcessOptions options;
    options.timeoutSeconds = 30;
    SignalOnceTheHelperRuns signaller(PidsFile(), c.signalNumber);
    const ProcessResult r =
        test::RunProcess("/usr/bin/env", {c.ignore, test::TarvoExecutable(), "/IB", "/OF" + bmp}, options);
    signaller.Join();
    ASSERT_TRUE(signaller.sent) << name << ": the helper never wrote its pids";
    EXPECT_EQ(r.termSignal, 0) << name;
    EXPECT_EQ(r.exitStatus, 1) << name;
    EXPECT_EQ(r.standardOutput, MessageMissingInputOrOutput) << name;
    EXPECT_FALSE(Exists(signaller.pids.helper)) << name;
    EXPECT_TRUE(EndsSoon(signaller.pids.child)) << name;
    EXPECT_FALSE(PathExists(bmp)) << name;
    EndLeftovers(signaller.pids);
  }
}

}  // namespace
}  // namespace tarvo
