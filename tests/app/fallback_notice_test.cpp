// Values that fall back and options that change nothing, through the real
// executable: the run writes what the value used instead would write, and
// says so in one notice line on standard error, in the run's language.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/cp932.h"
#include "tests/support/run_executable.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

struct FallbackCase {
  const char* name;
  std::vector<std::string> args;  // with the value that falls back
  std::vector<std::string> used;  // the same run with what is used instead
  std::string outputFile;         // the file the run writes
  std::string english;            // the notice of an English run
  std::string japanese;           // ... of a Japanese run, as UTF-8
};

const FallbackCase FallbackCases[] = {
    {"ModuleSize", {"/ITabc", "/S99", "/OFq.bmp"}, {"/ITabc", "/S2", "/OFq.bmp"}, "q.bmp",
     "/S99: the module size is 1 to 20, so 2 is used\n", "/S99：モジュールサイズは1～20です。2を使います。\n"},
    {"ModuleSizeWithoutDigits", {"/ITabc", "/S", "/OFq.bmp"}, {"/ITabc", "/S2", "/OFq.bmp"}, "q.bmp",
     "/S: the module size is 1 to 20, so 2 is used\n", "/S：モジュールサイズは1～20です。2を使います。\n"},
    {"Level", {"/ITabc", "/L7", "/OFq.bmp"}, {"/ITabc", "/L1", "/OFq.bmp"}, "q.bmp",
     "/L7: the error correction level is 0 to 3, so 1 (M) is used\n",
     "/L7：誤り訂正レベルは0～3です。1(M)を使います。\n"},
    {"LevelAfterAnother", {"/ITabc", "/L3", "/L-1", "/OFq.bmp"}, {"/ITabc", "/OFq.bmp"}, "q.bmp",
     "/L-1: the error correction level is 0 to 3, so 1 (M) is used\n",
     "/L-1：誤り訂正レベルは0～3です。1(M)を使います。\n"},
    {"Version", {"/ITabc", "/V41", "/OFq.bmp"}, {"/ITabc", "/OFq.bmp"}, "q.bmp",
     "/V41: the version is 1 to 40, so the smallest that holds the text is chosen\n",
     "/V41：型番は1～40です。型番は自動で選びます。\n"},
    {"VersionZero", {"/ITabc", "/V0", "/EN", "/OFq.bmp"}, {"/ITabc", "/EN", "/OFq.bmp"}, "q.bmp",
     "/V0: the version is 1 to 40, so the smallest that holds the text is chosen\n",
     "/V0：型番は1～40です。型番は自動で選びます。\n"},
    {"Mask", {"/ITabc", "/M9", "/OFq.bmp"}, {"/ITabc", "/OFq.bmp"}, "q.bmp",
     "/M9: the mask pattern is 0 to 7, so the penalty chooses it\n",
     "/M9：マスキングパターンは0～7です。パターンは自動で選びます。\n"},
    {"ExtendWithALevel", {"/ITabc", "/V1", "/EL", "/OFq.bmp"}, {"/ITabc", "/V1", "/OFq.bmp"}, "q.bmp",
     "/EL: /E takes N or Y, so nothing changes (the error correction level is /L0 to /L3)\n",
     "/EL：/EはNかYをとります。何も変わりません（誤り訂正レベルは/L0～/L3）。\n"},
    {"ExtendAlone", {"/ITabc", "/E", "/OFq.bmp"}, {"/ITabc", "/OFq.bmp"}, "q.bmp",
     "/E: /E takes N or Y, so nothing changes (the error correction level is /L0 to /L3)\n",
     "/E：/EはNかYをとります。何も変わりません（誤り訂正レベルは/L0～/L3）。\n"},
    {"UnknownExtension", {"/ITabc", "/OFq.jpg"}, {"/ITabc", "/OFq.jpg.bmp"}, "q.jpg",
     "/OFq.jpg: not .bmp, .png, .svg or .txt, so a BMP file is written\n",
     "/OFq.jpg：拡張子が.bmp、.png、.svg、.txtのどれでもないため、BMPファイルを書きます。\n"},
    {"UnknownExtensionAfterADottedFolder", {"/ITabc", "/OFd.png/q.Jpeg"}, {"/ITabc", "/OFd.png/q.bmp"},
     "d.png/q.Jpeg", "/OFd.png/q.Jpeg: not .bmp, .png, .svg or .txt, so a BMP file is written\n",
     "/OFd.png/q.Jpeg：拡張子が.bmp、.png、.svg、.txtのどれでもないため、BMPファイルを書きます。\n"},
};

// The values in range, the known extensions in any case and a name without
// an extension (a hidden file's leading dot is none) say nothing.
const std::vector<std::vector<std::string>> QuietRuns = {
    {"/ITabc", "/S1", "/S20", "/L0", "/L3", "/V40", "/V1", "/M0", "/M7", "/EN", "/EY", "/ey", "/OFq.bmp"},
    {"/ITabc", "/OFq.BMP"},
    {"/ITabc", "/OFq.Png"},
    {"/ITabc", "/OFq.sVg"},
    {"/ITabc", "/OFq.TXT"},
    {"/ITabc", "/OFq"},
    {"/ITabc", "/OFd.png/.hidden"},
};

struct RunResult {
  test::ProcessResult process;
  std::string file;
};

RunResult RunIn(const std::vector<std::string>& args, const std::string& outputFile) {
  test::TempDir dir;
  test::ProcessOptions options;
  options.workingDirectory = dir.Path();
  EXPECT_EQ(mkdir(dir.Path("d.png").c_str(), 0755), 0);
  RunResult r{test::RunTarvo(args, options), ""};
  EXPECT_TRUE(r.process.started) << "TARVO_EXECUTABLE must name the built tarvo";
  if (!outputFile.empty()) r.file = test::ReadFileBytes(dir.Path(outputFile));
  return r;
}

class FallbackNotices : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) environment_.Clear(name);
    environment_.Set("LANG", English() ? "en_US.UTF-8" : "ja_JP.UTF-8");
  }
  bool English() const { return GetParam(); }

 private:
  test::ScopedEnvironment environment_;
};

TEST_P(FallbackNotices, EachFallbackIsSaidAndTheResultIsWhatIsUsedInstead) {
  for (const FallbackCase& c : FallbackCases) {
    const RunResult fallback = RunIn(c.args, c.outputFile);
    const RunResult used = RunIn(c.used, c.used.back().substr(3));
    EXPECT_EQ(fallback.process.exitStatus, 0) << c.name;
    EXPECT_EQ(fallback.process.standardOutput, "") << c.name;
    EXPECT_EQ(fallback.process.standardError, English() ? c.english : test::ToCp932(c.japanese)) << c.name;
    EXPECT_EQ(used.process.standardError, "") << c.name;
    ASSERT_FALSE(fallback.file.empty()) << c.name;
    EXPECT_EQ(fallback.file, used.file) << c.name;
  }
}

TEST_P(FallbackNotices, ValuesThatHoldSayNothing) {
  for (const std::vector<std::string>& args : QuietRuns) {
    const RunResult r = RunIn(args, "");
    EXPECT_EQ(r.process.exitStatus, 0) << args.back();
    EXPECT_EQ(r.process.standardError, "") << args.back();
  }
}

// A notice names the argument as given and comes once for each; the run
// that fails for another reason says its notices first.
TEST_P(FallbackNotices, EveryArgumentThatFallsBackHasItsLine) {
  const RunResult r = RunIn({"/IT", "/S0", "/S99", "/OFq.gif"}, "");
  EXPECT_EQ(r.process.exitStatus, 2);
  const std::string& notices = r.process.standardError;
  const size_t first = notices.find("/S0");
  const size_t second = notices.find("/S99");
  const size_t third = notices.find("/OFq.gif");
  ASSERT_NE(first, std::string::npos) << notices;
  ASSERT_NE(second, std::string::npos) << notices;
  ASSERT_NE(third, std::string::npos) << notices;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  // Three notices, then the line that names the cause (Japanese) or none.
  EXPECT_EQ(std::count(notices.begin(), notices.end(), '\n'), English() ? 3 : 4) << notices;
}

INSTANTIATE_TEST_SUITE_P(Languages, FallbackNotices, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& language) {
                           return std::string(language.param ? "English" : "Japanese");
                         });

}  // namespace
}  // namespace tarvo
