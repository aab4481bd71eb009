/*
 * Runs ImportClipboard against a scripted system manager and checks its result, the buffer, the
 * reported length, the console text and the order of calls. A failed open ends the import at once;
 * after a successful one the representation is looked up, read only if it exists and fits, and the
 * clipboard closed. A result of 0 can mean missing, empty or too long, so the tests also look at
 * the other outputs.
 */
#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/recording_console.h"
#include "tests/support/scripted_system_manager.h"

namespace tarvo {
namespace {

using test::RecordingConsole;
using test::ScriptedSystemManager;

struct ClipboardFixture : ::testing::Test {
  ScriptedSystemManager manager;
  RecordingConsole console;
  char buffer[ClipboardBufferBytes];
  // Like the X's in the buffer, a value no test expects, so a store can be told from no store.
  uint16_t found = 0xAAAA;
  void SetUp() override { std::memset(buffer, 'X', sizeof buffer); }
};

TEST_F(ClipboardFixture, FailedOpenReturnsItsResultAndTouchesNothing) {
  manager.nOpenResult = 0x12;
  EXPECT_EQ(ImportClipboard(manager, console, "TEXT", buffer, found), 0x12);
  // The length is reset even when the open fails, so no stale value survives.
  EXPECT_EQ(found, 0);
  EXPECT_EQ(manager.calls, std::vector<uint16_t>{SmOpenClipboard});
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(console.output, "");
}

TEST_F(ClipboardFixture, MissingRepresentationClosesAndSaysIndexNg) {
  // Another type is present, so the lookup has to go by name.
  manager.representations["GLEDBIN"] = "abc";
  EXPECT_EQ(ImportClipboard(manager, console, "TEXT", buffer, found), 0);
  EXPECT_EQ(manager.calls, (std::vector<uint16_t>{SmOpenClipboard, SmFindRepresentation, SmCloseClipboard}));
  EXPECT_EQ(console.output, "index NG \n");
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(found, 0);
}

TEST_F(ClipboardFixture, CopiesTheDataWithTwoZeroBytesBehind) {
  manager.representations["TEXT"] = "line one";
  EXPECT_EQ(ImportClipboard(manager, console, "TEXT", buffer, found), 8);
  EXPECT_EQ(manager.calls, (std::vector<uint16_t>{SmOpenClipboard, SmFindRepresentation, SmReadRepresentation,
                                                  SmCloseClipboard}));
  // The explicit length 11 is needed because a plain C string would stop at the first zero: 8 data
  // bytes, 2 zeros, then one untouched X.
  EXPECT_EQ(std::string(buffer, 11), std::string("line one\0\0X", 11));
  EXPECT_EQ(found, 8);
}

TEST_F(ClipboardFixture, EmptyRepresentationGivesTwoZeroBytes) {
  manager.representations["TEXT"] = "";
  EXPECT_EQ(ImportClipboard(manager, console, "TEXT", buffer, found), 0);
  EXPECT_EQ(std::string(buffer, 3), std::string("\0\0X", 3));
}

// The terminating zeros land in the buffer's last two bytes, so the data limit must stay at least
// two below the buffer size.
TEST_F(ClipboardFixture, LargestRepresentationFillsTheBufferExactly) {
  manager.representations["TEXT"] = std::string(MaxClipboardDataBytes, 'a');
  EXPECT_EQ(ImportClipboard(manager, console, "TEXT", buffer, found), MaxClipboardDataBytes);
  EXPECT_EQ(buffer[MaxClipboardDataBytes - 1], 'a');
  EXPECT_EQ(buffer[ClipboardBufferBytes - 2], '\0');
  EXPECT_EQ(buffer[ClipboardBufferBytes - 1], '\0');
}

TEST_F(ClipboardFixture, LongerRepresentationIsNotReadButItsLengthIsTold) {
  for (const size_t length : {size_t{MaxClipboardDataBytes} + 1, size_t{5000}}) {
    // The manager records calls across rounds, so the list is emptied to compare each round alone.
    manager.calls.clear();
    manager.representations["TEXT"] = std::string(length, 'a');
    EXPECT_EQ(ImportClipboard(manager, console, "TEXT", buffer, found), 0);
    EXPECT_EQ(manager.calls, (std::vector<uint16_t>{SmOpenClipboard, SmFindRepresentation, SmCloseClipboard}));
    // The full length with a result of 0 tells too long from missing, where found is 0.
    EXPECT_EQ(found, length);
    EXPECT_EQ(buffer[0], 'X');
    EXPECT_EQ(console.output, "");
  }
}

TEST_F(ClipboardFixture, WithoutTheSystemManagerTheOpenFails) {
  EXPECT_NE(ImportClipboard(AbsentSystemManager(), console, "TEXT", buffer, found), 0);
  EXPECT_EQ(buffer[0], 'X');
}

}  // namespace
}  // namespace tarvo
