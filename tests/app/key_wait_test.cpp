// The key wait after drawing on the screen, on a real terminal (a pseudo-terminal).
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_executable.h"
#include "tests/support/terminal_picture.h"

namespace tarvo {
namespace {

using test::TerminalOptions;
using test::TerminalSession;

void ExpectSettingsRestored(const TerminalSession& terminal, const char* name) {
  const termios before = terminal.InitialSettings();
  const termios after = terminal.CurrentSettings();
  EXPECT_EQ(after.c_iflag, before.c_iflag) << name;
  EXPECT_EQ(after.c_oflag, before.c_oflag) << name;
  EXPECT_EQ(after.c_cflag, before.c_cflag) << name;
  EXPECT_EQ(after.c_lflag, before.c_lflag) << name;
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0) << name;
}

// Starts tarvo /ITabc /OC on the terminal and waits until it waits for a key.
void StartWaitingForAKey(TerminalSession& terminal, const TerminalOptions& options = TerminalOptions{}) {
  const std::string program = test::TarvoExecutable();
  ASSERT_FALSE(program.empty()) << "TARVO_EXECUTABLE must name the built tarvo";
  ASSERT_TRUE(terminal.Start(program, {"/ITabc", "/OC"}, options));
  ASSERT_TRUE(terminal.WaitForRawMode()) << "the terminal never left echo mode";
}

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
  const test::TerminalPicture picture = test::ParseTerminalPicture(terminal.TerminalOutput());
  ASSERT_TRUE(picture.wellFormed) << picture.error;
  EXPECT_EQ(picture.rest, "") << "the key was echoed or something else was printed";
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
      {"LetterThenTypedAhead", "kz", "z"},
      {"ArrowThenTypedAhead", "\x1b[Bz", "z"},
  };
  for (const auto& c : cases) {
    TerminalSession terminal;
    StartWaitingForAKey(terminal);
    ASSERT_TRUE(terminal.Type(c.typed)) << c.name;
    ASSERT_TRUE(terminal.WaitForExit()) << c.name << ": tarvo kept waiting after the key";
    EXPECT_EQ(terminal.exitStatus, 0) << c.name;
    EXPECT_EQ(terminal.UnreadInput(), c.left) << c.name;
    const test::TerminalPicture picture = test::ParseTerminalPicture(terminal.TerminalOutput());
    EXPECT_TRUE(picture.wellFormed) << c.name << ": " << picture.error;
    EXPECT_EQ(picture.rest, "") << c.name << ": the key was echoed";
    ExpectSettingsRestored(terminal, c.name);
  }
}

TEST(KeyWait, ASignalWhileWaitingRestoresTheTerminalAndEndsTheRun) {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    TerminalSession terminal;
    StartWaitingForAKey(terminal);
    ASSERT_TRUE(terminal.Signal(signalNumber));
    ASSERT_TRUE(terminal.WaitForExit()) << strsignal(signalNumber);
    EXPECT_EQ(terminal.termSignal, signalNumber) << strsignal(signalNumber);
    ExpectSettingsRestored(terminal, strsignal(signalNumber));
  }
}

TEST(KeyWait, ASignalTheRunWasStartedToIgnoreStaysIgnored) {
  TerminalSession terminal;
  TerminalOptions options;
  options.ignoredSignals = {SIGHUP};
  StartWaitingForAKey(terminal, options);
  ASSERT_TRUE(terminal.Signal(SIGHUP));
  ASSERT_TRUE(terminal.Type("k"));
  ASSERT_TRUE(terminal.WaitForExit());
  EXPECT_EQ(terminal.termSignal, 0);
  EXPECT_EQ(terminal.exitStatus, 0);
  ExpectSettingsRestored(terminal, "SIGHUP ignored");
}

}  // namespace
}  // namespace tarvo
