// Signals that arrive while the output file puts the image in place.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/output_file.h"
#include "tests/support/refused_calls.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::ChildEnd;
using test::ReadFileBytes;
using test::RunInChild;
using test::TempDir;
using test::WriteFileBytes;

// Large enough that copying it takes many milliseconds of the process's time.
constexpr size_t ImageBytes = 32u << 20;
constexpr char ImageByte = 'n';
constexpr int NoUnnamedFilesHere = 77;

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// A timer on the process's own CPU time that sends signalNumber after a
// millisecond: that is, while the finish copies the image.
bool ArmCpuTimer(int signalNumber, timer_t& timer) {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = signalNumber;
  if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0) return false;
  itimerspec when{};
  when.it_value.tv_nsec = 1000000;
  return timer_settime(timer, 0, &when, nullptr) == 0;
}

bool Expired(timer_t timer) {
  itimerspec left{};
  return timer_gettime(timer, &left) == 0 && left.it_value.tv_sec == 0 && left.it_value.tv_nsec == 0;
}

constexpr int LivedOnAfterTheSignal = 6;

// In the child: writes the image, arms the timer, finishes, and then spins
// until the timer has fired. Returns LivedOnAfterTheSignal when the signal
// did not end it.
int FinishUnderATimer(const std::string& path, int signalNumber, bool ignored, bool withoutUnnamedFiles) {
  if (withoutUnnamedFiles && !test::RefuseUnnamedFiles()) return NoUnnamedFilesHere;
  signal(signalNumber, ignored ? SIG_IGN : SIG_DFL);
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  if (handle < 0) return 1;
  const std::string piece(4096, ImageByte);
  for (size_t done = 0; done < ImageBytes; done += piece.size()) {
    if (WriteOutputFile(handle, reinterpret_cast<const uint8_t*>(piece.data()), 4096) != 4096) return 2;
  }
  timer_t timer{};
  if (!ArmCpuTimer(signalNumber, timer)) return 3;
  if (FinishOutputFile(file) != 1) return 4;
  const time_t giveUp = time(nullptr) + 20;
  while (!Expired(timer) && time(nullptr) < giveUp) {
  }
  return Expired(timer) ? LivedOnAfterTheSignal : 5;
}

// Whatever ending signal comes while the image is copied into the old file
// or into a file made at the finish waits until the copy is whole; the run
// then ends as the signal would have made it end.
TEST(OutputFileSignals, AnEndingSignalDuringTheCopyWaitsUntilTheImageIsWhole) {
  const struct {
    const char* name;
    bool oldFileWithTwoNames;  // written in place
    bool withoutUnnamedFiles;  // a new name made and filled at the finish
  } ways[] = {
      {"InPlace", true, false},
      {"MadeAtTheFinish", false, true},
  };
  const std::string image(ImageBytes, ImageByte);
  for (const auto& way : ways) {
    for (const int signalNumber : {SIGPROF, SIGUSR1, SIGALRM, SIGRTMIN, SIGRTMAX}) {
      const std::string name = std::string(way.name) + " " + strsignal(signalNumber);
      TempDir dir;
      const std::string path = dir.Path("out.bmp");
      std::set<std::string> names{"out.bmp"};
      if (way.oldFileWithTwoNames) {
        WriteFileBytes(path, "old");
        ASSERT_EQ(link(path.c_str(), dir.Path("other").c_str()), 0) << name;
        names.insert("other");
      }
      const ChildEnd end =
          RunInChild([&] { return FinishUnderATimer(path, signalNumber, false, way.withoutUnnamedFiles); });
      if (end.exitStatus == NoUnnamedFilesHere) GTEST_SKIP() << "no seccomp filter can be set up here";
      ASSERT_EQ(end.termSignal, signalNumber) << name << " (exit status " << end.exitStatus << ")";
      EXPECT_TRUE(ReadFileBytes(path) == image) << name << ": the image was cut";
      EXPECT_EQ(Names(dir.Path()), names) << name;
    }
  }
}

// A signal the run was started to ignore (nohup) is still ignored after the
// finish held it.
TEST(OutputFileSignals, AnIgnoredSignalDuringTheCopyStaysIgnored) {
  for (const int signalNumber : {SIGHUP, SIGUSR1, SIGRTMIN}) {
    TempDir dir;
    const std::string path = dir.Path("out.bmp");
    WriteFileBytes(path, "old");
    ASSERT_EQ(link(path.c_str(), dir.Path("other").c_str()), 0);
    const ChildEnd end = RunInChild([&] { return FinishUnderATimer(path, signalNumber, true, false); });
    EXPECT_EQ(end.termSignal, 0) << strsignal(signalNumber);
    EXPECT_EQ(end.exitStatus, LivedOnAfterTheSignal) << strsignal(signalNumber);
    EXPECT_TRUE(ReadFileBytes(path) == std::string(ImageBytes, ImageByte)) << strsignal(signalNumber);
  }
}

}  // namespace
}  // namespace tarvo
