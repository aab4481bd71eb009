// The key wait after drawing on the screen, on a real terminal (a pseudo-terminal).
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/messages.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_executable.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_picture.h"

namespace tarvo {
namespace {

using test::TerminalOptions;
using test::TerminalSession;

void ExpectSettings(const termios& after, const termios& before, const std::string& name) {
  EXPECT_EQ(after.c_iflag, before.c_iflag) << name;
  EXPECT_EQ(after.c_oflag, before.c_oflag) << name;
  EXPECT_EQ(after.c_cflag, before.c_cflag) << name;
  EXPECT_EQ(after.c_lflag, before.c_lflag) << name;
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0) << name;
}

void ExpectSettingsRestored(const TerminalSession& terminal, const std::string& name) {
  ExpectSettings(terminal.CurrentSettings(), terminal.InitialSettings(), name);
}

// The prompt as a UTF-8 terminal shows it.
const char Utf8Prompt[] = "何かキーを押すと終了します。\n";

// Starts tarvo /ITabc /OC on a UTF-8 terminal reading Japanese and waits
// until it waits for a key.
void StartWaitingForAKey(TerminalSession& terminal, TerminalOptions options = TerminalOptions{}) {
  const std::string program = test::TarvoExecutable();
  ASSERT_FALSE(program.empty()) << "TARVO_EXECUTABLE must name the built tarvo";
  options.environment.push_back("LANGUAGE=ja");
  options.environment.push_back("LC_ALL=C.UTF-8");
  ASSERT_TRUE(terminal.Start(program, {"/ITabc", "/OC"}, options));
  ASSERT_TRUE(terminal.WaitForRawMode()) << "the terminal never left echo mode";
}

// The picture, then the prompt, and nothing else (no echo of the key).
void ExpectPictureAndPrompt(const TerminalSession& terminal, const std::string& name) {
  const test::TerminalPicture picture = test::ParseTerminalPicture(terminal.TerminalOutput());
  ASSERT_TRUE(picture.wellFormed) << name << ": " << picture.error;
  EXPECT_FALSE(picture.rows.empty()) << name;
  EXPECT_EQ(picture.rest, Utf8Prompt) << name << ": the key was echoed or something else was printed";
}

std::string SignalName(int signalNumber) { return std::string(strsignal(signalNumber)) + " (" + std::to_string(signalNumber) + ")"; }

TEST(KeyWait, OnATerminalOneKeyWithoutEchoThenTheTerminalIsRestored) {
  TerminalSession terminal;
  StartWaitingForAKey(terminal);
  EXPECT_EQ(terminal.CurrentSettings().c_lflag & ICANON, 0u);
  EXPECT_EQ(terminal.CurrentSettings().c_lflag & ISIG, 0u);

  // Ctrl-C is the key here, not an interrupt.
  ASSERT_TRUE(terminal.Type("\x03"));
  ASSERT_TRUE(terminal.WaitForExit()) << "tarvo kept waiting after the key";
  EXPECT_EQ(terminal.exitStatus, 0);
  EXPECT_EQ(terminal.StandardOutput(), "");
  EXPECT_EQ(terminal.StandardError(), "");
  ExpectPictureAndPrompt(terminal, "Ctrl-C");
  ExpectSettingsRestored(terminal, "Ctrl-C");
}

TEST(KeyWait, OneKeyIsWholeEscapeSequenceAndNoMore) {
  const struct {
    const char* name;
    std::string typed;
    std::string left;  // for the shell afterwards
  } cases[] = {
      {"ArrowUp", "\x1b[A", ""},
      {"ArrowWithModifier", "\x1b[1;5C", ""},
      {"F5", "\x1b[15~", ""},
      {"F1", "\x1bOP", ""},
      {"AltX", "\x1bx", ""},
      {"Letter", "k", ""},
      {"Utf8Letter", "\xc3\xa9", ""},
      {"Kanji", "\xe6\xbc\xa2", ""},
      {"CtrlS", "\x13", ""},
      {"CtrlZ", "\x1a", ""},
      {"LetterThenTypedAhead", "kz", "z"},
      {"ArrowThenTypedAhead", "\x1b[Bz", "z"},
      // '@' (40h) is the first of the final bytes: insert characters, and more.
      {"InsertCharactersThenTypedAhead", "\x1b[2@z", "z"},
      {"FinalByteAtAloneThenTypedAhead", "\x1b[@z", "z"},
      {"FinalByteTildeThenTypedAhead", "\x1b[3~z", "z"},
      // The rest of a key is taken only as far as it has come: Escape alone,
      // a sequence or a UTF-8 character cut short end the wait too.
      {"EscapeAlone", "\x1b", ""},
      {"SequenceCutShort", "\x1b[1;", ""},
      {"Utf8CharacterCutShort", "\xe6\xbc", ""},
  };
  for (const auto& c : cases) {
    TerminalSession terminal;
    StartWaitingForAKey(terminal);
    ASSERT_TRUE(terminal.Type(c.typed)) << c.name;
    ASSERT_TRUE(terminal.WaitForExit()) << c.name << ": tarvo kept waiting after the key";
    EXPECT_EQ(terminal.exitStatus, 0) << c.name;
    EXPECT_EQ(terminal.UnreadInput(), c.left) << c.name;
    ExpectPictureAndPrompt(terminal, c.name);
    ExpectSettingsRestored(terminal, c.name);
  }
}

// Every signal whose default action ends the process.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                              SIGUSR1, SIGSEGV, SIGUSR2,   SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF,
                              SIGPOLL, SIGSYS,  SIGSTKFLT, SIGPWR};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}

TEST(KeyWait, ASignalWhileWaitingRestoresTheTerminalAndEndsTheRunAsTheSignalWould) {
  for (const int signalNumber : EndingSignals()) {
    const std::string name = SignalName(signalNumber);
    TerminalSession terminal;
    StartWaitingForAKey(terminal);
    ASSERT_TRUE(terminal.Signal(signalNumber)) << name;
    ASSERT_TRUE(terminal.WaitForExit()) << name;
    EXPECT_EQ(terminal.exitStatus, -1) << name;
    EXPECT_EQ(terminal.termSignal, signalNumber) << name;
    ExpectSettingsRestored(terminal, name);
  }
}

TEST(KeyWait, ASignalTheRunIgnoresStaysIgnored) {
  const struct {
    int signalNumber;
    bool ignoredAtStart;  // else the program ignores it itself (a write then fails instead)
  } cases[] = {{SIGHUP, true}, {SIGTERM, true}, {SIGTSTP, true}, {SIGPIPE, false}, {SIGXFSZ, false}};
  for (const auto& c : cases) {
    const std::string name = SignalName(c.signalNumber);
    TerminalSession terminal;
    TerminalOptions options;
    if (c.ignoredAtStart) options.ignoredSignals = {c.signalNumber};
    StartWaitingForAKey(terminal, options);
    ASSERT_TRUE(terminal.Signal(c.signalNumber)) << name;
    ASSERT_TRUE(terminal.WaitForRawMode()) << name;
    ASSERT_TRUE(terminal.Type("k")) << name;
    ASSERT_TRUE(terminal.WaitForExit()) << name;
    EXPECT_EQ(terminal.termSignal, 0) << name;
    EXPECT_EQ(terminal.exitStatus, 0) << name;
    ExpectSettingsRestored(terminal, name);
  }
}

// A shell gives the terminal its own settings when its job stops and sends
// SIGCONT on fg; the job must then take one key again, without Enter.
TEST(KeyWait, StoppedTheTerminalIsGivenBackAndContinuedOneKeyEndsTheWait) {
  for (const int signalNumber : {SIGTSTP, SIGTTIN, SIGTTOU, SIGSTOP}) {
    const std::string name = SignalName(signalNumber);
    TerminalSession terminal;
    StartWaitingForAKey(terminal);
    ASSERT_TRUE(terminal.Signal(signalNumber)) << name;
    ASSERT_EQ(terminal.WaitForStop(), signalNumber) << name;
    // SIGSTOP cannot be caught: only the shell can give the terminal back then.
    if (signalNumber != SIGSTOP) ExpectSettingsRestored(terminal, name + " while stopped");
    ASSERT_TRUE(terminal.SetSettings(terminal.InitialSettings())) << name;
    ASSERT_TRUE(terminal.Signal(SIGCONT)) << name;
    ASSERT_TRUE(terminal.WaitForRawMode()) << name << ": the key mode did not come back";
    ASSERT_TRUE(terminal.Type("k")) << name;
    ASSERT_TRUE(terminal.WaitForExit()) << name << ": one key did not end the wait";
    EXPECT_EQ(terminal.exitStatus, 0) << name;
    EXPECT_EQ(terminal.UnreadInput(), "") << name;
    ExpectSettingsRestored(terminal, name);
  }
}

TEST(KeyWait, StoppedTwiceThenEndedBySignal) {
  TerminalSession terminal;
  StartWaitingForAKey(terminal);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(terminal.Signal(SIGTSTP));
    ASSERT_EQ(terminal.WaitForStop(), SIGTSTP) << round;
    ExpectSettingsRestored(terminal, "stopped " + std::to_string(round));
    ASSERT_TRUE(terminal.Signal(SIGCONT));
    ASSERT_TRUE(terminal.WaitForRawMode()) << round;
  }
  ASSERT_TRUE(terminal.Signal(SIGTERM));
  ASSERT_TRUE(terminal.WaitForExit());
  EXPECT_EQ(terminal.termSignal, SIGTERM);
  ExpectSettingsRestored(terminal, "SIGTERM after two stops");
}

// tarvo /ITabc /OC &: in the background the run leaves the terminal's
// settings alone, stopped or continued there (`bg`) while the shell changes
// them; brought to the foreground it takes one key and gives the settings
// back.
TEST(KeyWait, StartedInTheBackgroundItTouchesTheTerminalOnlyInTheForeground) {
  TerminalSession terminal;
  TerminalOptions options;
  options.startInBackground = true;
  options.environment.push_back("LC_ALL=C");
  ASSERT_TRUE(terminal.Start(test::TarvoExecutable(), {"/ITabc", "/OC"}, options));
  ASSERT_EQ(terminal.WaitForStop(), SIGTTIN) << "a background run must stop at its read";
  ExpectSettingsRestored(terminal, "stopped in the background");

  // The shell's own settings, then `bg`: the run stops again, touching nothing.
  termios shells = terminal.InitialSettings();
  shells.c_lflag &= static_cast<tcflag_t>(~ECHOK);
  shells.c_cc[VKILL] = 0x0B;
  ASSERT_TRUE(terminal.SetSettings(shells));
  ASSERT_TRUE(terminal.Signal(SIGCONT));
  ASSERT_EQ(terminal.WaitForStop(), SIGTTIN) << "continued in the background";
  ExpectSettings(terminal.CurrentSettings(), shells, "continued in the background");

  ASSERT_TRUE(terminal.SetSettings(terminal.InitialSettings()));
  ASSERT_TRUE(terminal.BringToForeground());
  ASSERT_TRUE(terminal.WaitForRawMode()) << "in the foreground the key mode did not come";
  ASSERT_TRUE(terminal.Type("k"));
  ASSERT_TRUE(terminal.WaitForExit()) << "one key did not end the wait";
  EXPECT_EQ(terminal.exitStatus, 0);
  EXPECT_EQ(terminal.UnreadInput(), "");
  ExpectSettingsRestored(terminal, "after the key in the foreground");
}

// sleep 20 | tarvo /ITHello /OC: the key comes from the terminal, not from the pipe.
TEST(KeyWait, TheKeyIsReadFromTheTerminalWhateverStandardInputIs) {
  TerminalSession terminal;
  TerminalOptions options;
  options.standardInputFromPipe = true;
  StartWaitingForAKey(terminal, options);
  ASSERT_TRUE(terminal.Type("k"));
  ASSERT_TRUE(terminal.WaitForExit()) << "tarvo waited for its standard input";
  EXPECT_EQ(terminal.exitStatus, 0);
  EXPECT_EQ(terminal.StandardOutput(), "");
  EXPECT_EQ(terminal.StandardError(), "");
  EXPECT_EQ(terminal.UnreadInput(), "");
  ExpectPictureAndPrompt(terminal, "stdin a pipe");
  ExpectSettingsRestored(terminal, "stdin a pipe");
}

// No controlling terminal (a session of its own) and standard input a pipe
// that never delivers: the run says so once on standard error and ends.
TEST(KeyWait, WithoutAControllingTerminalItSaysSoAndDoesNotWait) {
  test::TempDir dir;
  test::ProcessOptions options;
  options.workingDirectory = dir.Path();
  options.timeoutSeconds = 10;
  const test::ProcessResult r = test::RunProcess(
      "sh", {"-c", "mkfifo silent && exec 3<>silent && exec \"$0\" /ITabc /OC <&3", test::TarvoExecutable()},
      options);
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timedOut) << "tarvo waited for its standard input";
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.standardOutput, "");
  EXPECT_EQ(r.standardError, NoticeNoTerminal);
}

}  // namespace
}  // namespace tarvo
