// The output file through the real program: the names it is given, and calls
// of its output path made to fail or interrupted by the preloaded library.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fail_calls.h"
#include "tests/support/run_executable.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::CallFailure;
using test::ProcessOptions;
using test::ProcessResult;
using test::ReadFileBytes;
using test::RunTarvo;
using test::TempDir;
using test::WriteFileBytes;

constexpr int FileNotWritten = 3;
const std::string OldBytes = "old image " + std::string(3000, 'o');

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// The image a plain run writes for the text "run".
std::string ReferenceImage() {
  TempDir dir;
  EXPECT_EQ(RunTarvo({"/ITrun", "/OF" + dir.Path("ref.bmp")}).exitStatus, 0);
  return ReadFileBytes(dir.Path("ref.bmp"));
}

// English messages, which name the system's reason.
ProcessOptions InEnglish() {
  ProcessOptions options;
  options.environment = {"LANGUAGE=", "LC_MESSAGES=", "LANG=", "LC_ALL=C"};
  return options;
}

enum class Content { Old, Image, Unchecked };

// Failures of calls of the output path, each with what the run must do.
struct FailureCase {
  const char* name;
  bool hardLinked;       // the old file has a second link: it is written in place
  std::string onlyCall;  // the call made to fail, counted alone
  long at;
  long times;
  std::string action;
  std::string always;    // calls that always fail
  int status;
  const char* said;      // in the message; empty: no check
  Content content;       // of the old file's name at the end
};

TEST(OutputFileRun, FailingCallsOfTheOutputPath) {
  const std::string image = ReferenceImage();
  const std::string eio = std::to_string(EIO);
  const FailureCase cases[] = {
      // The first failure's reason is the one reported, not that of a close after it.
      {"ReasonOfTheFirstFailure", false, "write", 1, 1, std::to_string(ENOSPC), "close=" + eio, FileNotWritten,
       "No space left on device", Content::Old},
      // A write error the file system reports at the close of the written file.
      {"CloseOfTheWrittenFile", false, "close", 1, 1, eio, "", FileNotWritten, "Input/output error", Content::Old},
      // Written in place, an error the writing reports may leave the file cut.
      {"CloseOfTheWrittenFileInPlace", true, "close", 1, 1, eio, "", FileNotWritten, "Input/output error",
       Content::Unchecked},
      // A lock that another program holds is waited for.
      {"LockTakenAFewTimes", true, "flock", 1, 5, std::to_string(EWOULDBLOCK), "", 0, "", Content::Image},
      // Any other lock error fails at once, before one old byte changes.
      {"LockError", true, "flock", 1, 0, std::to_string(ENOLCK), "", FileNotWritten, "No locks available", Content::Old},
      // A file system that cannot reserve room or find holes still takes the image.
      {"NoReservationNoHoles", true, "", 0, 1, "", "fallocate=" + std::to_string(EOPNOTSUPP) +
       ",lseek=" + std::to_string(EINVAL), 0, "", Content::Image},
      // A file system without extended attributes.
      {"NoAttributes", false, "", 0, 1, "", "flistxattr=" + std::to_string(ENOTSUP) + ",fgetxattr=" +
       std::to_string(ENOTSUP) + ",fsetxattr=" + std::to_string(ENOTSUP), 0, "", Content::Image},
  };
  for (const FailureCase& c : cases) {
    TempDir dir;
    const std::string path = dir.Path("out.bmp");
    WriteFileBytes(path, OldBytes);
    if (c.hardLinked) {
      ASSERT_EQ(link(path.c_str(), dir.Path("other.bmp").c_str()), 0);
    }
    const std::set<std::string> before = Names(dir.Path());
    CallFailure failure;
    failure.folder = dir.Path();
    failure.onlyCall = c.onlyCall;
    failure.at = c.at;
    failure.times = c.times;
    failure.action = c.action;
    failure.always = c.always;
    const ProcessResult end = test::RunTarvoFailing({"/ITrun", "/OF" + path}, failure, InEnglish());
    const std::string said = end.standardOutput + end.standardError;
    const std::string content = ReadFileBytes(path);
    std::string problem;
    if (end.exitStatus != c.status) problem += " status " + std::to_string(end.exitStatus) + ";";
    if (*c.said != 0 && said.find(c.said) == std::string::npos) problem += " said: " + said + ";";
    if ((c.content == Content::Old && content != OldBytes) || (c.content == Content::Image && content != image)) {
      problem += " the file holds " + std::to_string(content.size()) + " other bytes;";
    }
    if (Names(dir.Path()) != before) problem += " names changed;";
    // None of these meets another program's lock for a second.
    if (said.find("waiting") != std::string::npos) problem += " waited for a lock;";
    if (!problem.empty()) ADD_FAILURE() << c.name << ":" << problem;
  }
}

// A signal that arrives between the temporary name's link and the rename
// waits for the rename: the run ends by it with the image in place and no
// temporary name left.
TEST(OutputFileRun, ASignalAtTheRenameWaitsForIt) {
  const std::string image = ReferenceImage();
  TempDir dir;
  const std::string path = dir.Path("out.bmp");
  WriteFileBytes(path, OldBytes);
  CallFailure failure;
  failure.folder = dir.Path();
  failure.onlyCall = "renameat";
  failure.at = 1;
  failure.action = "signal:" + std::to_string(SIGTERM);
  const ProcessResult end = test::RunTarvoFailing({"/ITrun", "/OF" + path}, failure);
  EXPECT_EQ(end.termSignal, SIGTERM);
  EXPECT_EQ(ReadFileBytes(path), image);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.bmp"});
}

// A stale temporary name of the same process number is left alone and
// another name is taken.
TEST(OutputFileRun, ATakenTemporaryNameLeadsToAnother) {
  const std::string image = ReferenceImage();
  TempDir dir;
  const std::string path = dir.Path("out.bmp");
  WriteFileBytes(path, OldBytes);
  WriteFileBytes(dir.Path(".tarvo-4242-0"), "stale");
  struct stat old {};
  ASSERT_EQ(stat(path.c_str(), &old), 0);
  CallFailure failure;
  failure.folder = dir.Path();
  failure.pid = 4242;
  const ProcessResult end = test::RunTarvoFailing({"/ITrun", "/OF" + path}, failure);
  EXPECT_EQ(end.exitStatus, 0) << end.standardError;
  EXPECT_EQ(ReadFileBytes(path), image);
  struct stat now {};
  ASSERT_EQ(stat(path.c_str(), &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino) << "replaced through another temporary name, not written in place";
  EXPECT_EQ(ReadFileBytes(dir.Path(".tarvo-4242-0")), "stale");
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{".tarvo-4242-0", "out.bmp"}));
}

// The lock of another program is waited for; a line on standard error says
// so only after a second of waiting.
TEST(OutputFileRun, TheLockNoticeComesAfterASecond) {
  const std::string image = ReferenceImage();
  for (const int heldMilliseconds : {300, 2500}) {
    TempDir dir;
    const std::string path = dir.Path("out.bmp");
    WriteFileBytes(path, OldBytes);
    ASSERT_EQ(link(path.c_str(), dir.Path("other.bmp").c_str()), 0);
    const int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(heldMilliseconds));
      flock(holder, LOCK_UN);
    });
    ProcessOptions options = InEnglish();
    options.timeoutSeconds = 30;
    const ProcessResult end = RunTarvo({"/ITrun", "/OF" + path}, options);
    release.join();
    close(holder);
    EXPECT_EQ(end.exitStatus, 0) << heldMilliseconds;
    EXPECT_EQ(ReadFileBytes(path), image) << heldMilliseconds;
    const bool said = end.standardError.find("waiting") != std::string::npos;
    EXPECT_EQ(said, heldMilliseconds > 1000) << heldMilliseconds << ": " << end.standardError;
  }
}

// Names given to /OF and where the image goes.
struct NameCase {
  const char* name;
  std::function<void(const TempDir&)> prepare;
  std::string given;     // relative to the folder unless it starts with /
  int status;
  const char* madeFile;  // where the image is, relative to the folder; empty: nowhere
};

std::string ChainOfLinksTo(const TempDir& dir, const std::string& end, int links) {
  std::string target = end;
  for (int i = links; i > 0; --i) {
    const std::string name = "link" + std::to_string(i) + ".bmp";
    symlink(target.c_str(), dir.Path(name).c_str());
    target = name;
  }
  return target;
}

// A relative link target of the given length, "d/../" repeated, ending in the name.
std::string PaddedTarget(size_t length, const std::string& name) {
  std::string target;
  while (target.size() + name.size() + 5 <= length) target += "d/../";
  target += std::string(length - target.size() - name.size(), '/') + name;
  return target;
}

TEST(OutputFileRun, NamesAndWhereTheImageGoes) {
  const std::string image = ReferenceImage();
  const auto nothing = [](const TempDir&) {};
  const auto joined = [](const TempDir& dir, size_t length) {
    mkdir(dir.Path("d").c_str(), 0755);
    const size_t fixed = dir.Path().size() + 1;  // the link's folder and its slash
    symlink(PaddedTarget(length - fixed, "made.bmp").c_str(), dir.Path("padded.bmp").c_str());
  };
  const NameCase cases[] = {
      {"ChainOfThreeLinksToAMissingName", [](const TempDir& dir) { ChainOfLinksTo(dir, "made.bmp", 3); },
       "link1.bmp", 0, "made.bmp"},
      {"ChainOfFiveLinksToAMissingName", [](const TempDir& dir) { ChainOfLinksTo(dir, "made.bmp", 5); },
       "link1.bmp", 0, "made.bmp"},
      {"RelativeLinkThatLeavesItsFolder",
       [](const TempDir& dir) {
         mkdir(dir.Path("sub").c_str(), 0755);
         symlink("../made.bmp", dir.Path("sub/link.bmp").c_str());
       },
       "sub/link.bmp", 0, "made.bmp"},
      // The longest path the system opens has 4,095 bytes and its zero.
      {"JoinedPathOf4095Bytes", [&](const TempDir& dir) { joined(dir, 4095); }, "padded.bmp", 0, "made.bmp"},
      {"JoinedPathOf4096Bytes", [&](const TempDir& dir) { joined(dir, 4096); }, "padded.bmp", FileNotWritten, ""},
      // Numbers that are no descriptor of the run are no descriptor's name.
      {"DescriptorNumberOf20Digits", nothing, "/dev/fd/99999999999999999999", FileNotWritten, ""},
      {"DescriptorNumberThatWrapsTo1", nothing, "/dev/fd/4294967297", FileNotWritten, ""},
  };
  for (const NameCase& c : cases) {
    TempDir dir;
    c.prepare(dir);
    const std::string given = c.given[0] == '/' ? c.given : dir.Path(c.given);
    const ProcessResult end = RunTarvo({"/ITrun", "/OF" + given});
    EXPECT_EQ(end.exitStatus, c.status) << c.name << ": " << end.standardError;
    if (*c.madeFile != 0) {
      EXPECT_EQ(ReadFileBytes(dir.Path(c.madeFile)), image) << c.name;
    }
    EXPECT_EQ(end.standardOutput.find("BM"), std::string::npos) << c.name << ": the image went to standard output";
    for (const std::string& name : Names(dir.Path())) {
      EXPECT_EQ(name.rfind(".tarvo-", 0), std::string::npos) << c.name << ": " << name;
      if (*c.madeFile == 0) {
        EXPECT_NE(name, "made.bmp") << c.name;
      }
    }
  }
}

// Descriptors whose numbers hold the digit 9 are names of them too: the
// image goes to the descriptor, which appends, not into the file it leads to.
TEST(OutputFileRun, DescriptorNamesWithTheDigit9) {
  const std::string image = ReferenceImage();
  for (const int number : {9, 19, 90}) {
    TempDir dir;
    WriteFileBytes(dir.Path("held.bmp"), "kept;");
    const int fd = open(dir.Path("held.bmp").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(dup2(fd, number), number);  // inherited by the run
    close(fd);
    const ProcessResult end = RunTarvo({"/ITrun", "/OF/dev/fd/" + std::to_string(number)});
    close(number);
    EXPECT_EQ(end.exitStatus, 0) << number << ": " << end.standardError;
    EXPECT_EQ(ReadFileBytes(dir.Path("held.bmp")), "kept;" + image) << number;
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"held.bmp"}) << number;
  }
}

// An input file that cannot be read is reported as such even when /OF names
// it too (status 2), and it is not written.
TEST(OutputFileRun, AnUnreadableInputNamedByOfIsNotTheRefusal) {
  TempDir dir;
  const std::string path = dir.Path("text.bmp");
  WriteFileBytes(path, "text");
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);
  ProcessOptions options = InEnglish();
  options.withoutPermissionOverride = true;
  const ProcessResult end = RunTarvo({"/IF" + path, "/OF" + path}, options);
  EXPECT_EQ(end.exitStatus, 2) << end.standardOutput << end.standardError;
  EXPECT_NE((end.standardOutput + end.standardError).find("Permission denied"), std::string::npos)
      << end.standardOutput << end.standardError;
  chmod(path.c_str(), 0600);
  EXPECT_EQ(ReadFileBytes(path), "text");
}

}  // namespace
}  // namespace tarvo
