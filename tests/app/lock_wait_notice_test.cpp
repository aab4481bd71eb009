// The notice of a run that waits for another writer's lock names the file
// as the user's bytes are named: what the locale's character set does not
// show as a character is escaped.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/built_locales.h"
#include "tests/support/run_executable.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

// é in UTF-8, a byte that is no UTF-8, and a C1 control in UTF-8.
const std::string Name = "n\xc3\xa9\xe9\xc2\x9b.bmp";

TEST(LockWaitNotice, NamesTheFileInTheLocalesCharacterSet) {
  test::BuiltLocales locales;
  if (!locales.Build("en_US.ISO-8859-1", "en_US", "ISO-8859-1")) {
    GTEST_SKIP() << "localedef cannot build an ISO 8859-1 locale here";
  }
  const struct {
    const char* name;
    const char* locale;
    std::string shown;
  } cases[] = {
      {"C", "C", "n\\xc3\\xa9\\xe9\\xc2\\x9b.bmp"},
      {"Utf8", "C.UTF-8", "n\xc3\xa9\\xe9\\xc2\\x9b.bmp"},
      {"Iso8859", "en_US.ISO-8859-1", "n\xc3\xa9\xe9\xc2\\x9b.bmp"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    test::WriteFileBytes(dir.Path("old.bmp"), "old");
    // A second link: the file is written in place, under its lock.
    ASSERT_EQ(link(dir.Path("old.bmp").c_str(), dir.Path(Name).c_str()), 0) << c.name;
    const int held = open(dir.Path("old.bmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0) << c.name;
    ASSERT_EQ(flock(held, LOCK_EX), 0) << c.name;
    // Released well after the run's one second of quiet waiting.
    std::thread release([held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      close(held);
    });
    test::ScopedEnvironment environment;
    environment.Set("LOCPATH", locales.Path());
    environment.Set("LC_ALL", c.locale);
    test::ProcessOptions options;
    options.workingDirectory = dir.Path();
    options.timeoutSeconds = 60;
    const test::ProcessResult r = test::RunTarvo({"/ITabc", "/OF" + Name}, options);
    release.join();
    EXPECT_EQ(r.exitStatus, 0) << c.name;
    EXPECT_EQ(r.standardError, "tarvo: waiting for another program that is writing " + c.shown + "\n") << c.name;
    EXPECT_EQ(test::ReadFileBytes(dir.Path("old.bmp")).compare(0, 2, "BM"), 0) << c.name;
  }
}

}  // namespace
}  // namespace tarvo
