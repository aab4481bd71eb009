// Hostile arguments, input files and output names through the real
// executable: every run ends in bounded time with the specified message and
// exit status, writes a complete image or none, and leaves every other file
// as it was.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/hints.h"
#include "app/messages.h"
#include "tests/app/cli_decoders.h"
#include "tests/support/cp932.h"
#include "tests/support/kernel_setting.h"
#include "tests/support/run_executable.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::DecodeWithZbarimg;
using test::ProcessOptions;
using test::ProcessResult;
using test::RunTarvo;
using test::TempDir;
using test::WriteFileBytes;

// Far above what any of these runs takes, even under the sanitizers; a run
// that reaches it hangs.
constexpr int RunTimeoutSeconds = 60;
constexpr long FileSizeLimit = 100000;  // below the 213262-byte image of /V10 /S20

const std::string Capacity = std::string(DiagnosticErrorCapacity) + MessageCapacityOver;
const std::string SaveFailed = std::string(DiagnosticBitmapError) + MessageSaveFailed;
const std::string MatrixOver = std::string(DiagnosticMatrixSizeOver) + MessageCapacityOver;
const std::string Missing = MessageMissingInputOrOutput;
// Refused as a file that could not be written.
const std::string SameFile = SaveFailed;
const std::string DashHint = HintsIn(UserLanguage::Japanese)->optionsStartWithSlash;
std::string CantOpen(const std::string& name) { return "Can't open " + name + " \n" + Capacity; }

std::string Joined(const char* const* lines, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += lines[i];
  return all;
}

// "/D" alone: traced, usage and history, then no input.
const std::string DebugAlone = "main 01a (null) \nmain 01b  \nmain 02 \n" + Joined(UsageLines, UsageLineCount) +
                               Joined(ReleaseHistoryLines, ReleaseHistoryLineCount) + "main 03 \n" + Missing;

std::string ControlAndHighBytes() {
  std::string bytes;
  for (int b = 0x01; b <= 0x1F; ++b) bytes += static_cast<char>(b);
  for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  return bytes;
}

enum class Image {
  None,     // the run writes no image: no new file, every old one as it was
  Written,  // the named file holds the complete image
  OnStandardOutput,  // standard output carries the complete image, and nothing else
};

// How the file system is prepared beyond the files every case has.
enum class Setup {
  Plain,
  FifoWriter,
  FullFileSystem,
  NoInodeLeft,                  // the small file system holds no inode for another file either
  // out/sticky: a link to a sticky directory elsewhere (this folder's walk
  // cannot follow what follows); in it x.bmp, another user's link to
  // out/old.bmp; links protected
  ForeignLinkInStickyDirectory
};

// The owner of a link that is not root's.
constexpr unsigned ForeignUser = 12345;

struct BadInputCase {
  BadInputCase(const char* caseName, std::vector<std::string> arguments, std::string expectedOutput, int status)
      : name(caseName), args(std::move(arguments)), output(std::move(expectedOutput)), exitStatus(status) {}

  const char* name;
  std::vector<std::string> args;
  std::string output;  // the bytes on standard output
  int exitStatus;
  Image image = Image::None;
  std::string imageFile = "x.bmp";  // the file the image is written to, through any link
  std::optional<std::string> text;  // what the written image decodes to; unset: not decodable (reversed)
  long imageBytes = 0;              // the size of the written image; 0: not checked
  Setup setup = Setup::Plain;
  long fileSizeLimit = -1;
  bool withoutPermissionOverride = false;
  bool standardOutputClosed = false;
  std::string standardError;  // the hints
};

// The line that names the cause of each failing case, which a Japanese run
// says on standard error after the program's own message.
const std::string& JapaneseCauseLine(const std::string& caseName) {
  const auto Ja = [](const char* utf8) { return test::ToCp932(utf8); };
  static const std::map<std::string, std::string> lines = {
    {"HundredKilobyteText", Ja("テキストが長すぎます。この誤り訂正レベルでは型番40にも入りません。\n")},
    {"HundredKilobyteOutputName", std::string(100000, 'a') + Ja("に書き込めません：名前が長すぎます\n")},
    {"EmptyArgumentAlone", Ja("入力の指定がありません。/ITテキスト か /IFファイル で指定します（/ITHello、/IFnote.txt）。--help を参照してください。\n")},
    {"InputAsOutput", Ja("入力ファイルと出力ファイルが同じです。ファイルはそのままで、何も書き込みません。\n")},
    {"InputAsOutputByAnotherPath", Ja("入力ファイルと出力ファイルが同じです。ファイルはそのままで、何も書き込みません。\n")},
    {"InputAsOutputThroughASymbolicLink", Ja("入力ファイルと出力ファイルが同じです。ファイルはそのままで、何も書き込みません。\n")},
    {"InputThroughASymbolicLinkAsOutput", Ja("入力ファイルと出力ファイルが同じです。ファイルはそのままで、何も書き込みません。\n")},
    {"InputAsOutputThroughAHardLink", Ja("入力ファイルと出力ファイルが同じです。ファイルはそのままで、何も書き込みません。\n")},
    {"InputAsOutputWithATag", Ja("入力ファイルと出力ファイルが同じです。ファイルはそのままで、何も書き込みません。\n")},
    {"Version4294967336IsForty", Ja("型番39と40は出力しません（最大は38）。/V38以下を指定するか、/Vを省いてください。\n")},
    {"DebugAlone", Ja("入力の指定がありません。/ITテキスト か /IFファイル で指定します（/ITHello、/IFnote.txt）。--help を参照してください。\n")},
    {"ITAlone", Ja("テキストが空です。\n")},
    {"IFAlone", Ja("入力ファイル名がありません。/IFの後に空白なしで続けます（/IFnote.txt）。\n")},
    {"OFAlone", Ja("出力ファイル名がありません。/OFの後に空白なしで続けます（/OFhello.bmp）。\n")},
    {"MissingInput", Ja("in/missing.txtを読めません：ファイルがありません\n")},
    {"DirectoryInput", Ja("in/adirを読めません：フォルダです\n")},
    {"UnreadableInput", Ja("in/unreadable.txtを読めません：アクセスが拒否されました\n")},
    {"EmptyInput", Ja("テキストが空です。\n")},
    {"Input32767Bytes", Ja("テキストが長すぎます。この誤り訂正レベルでは型番40にも入りません。\n")},
    {"Input32768Bytes", Ja("テキストが長すぎます。この誤り訂正レベルでは型番40にも入りません。\n")},
    {"Input70Kilobytes", Ja("テキストが長すぎます。この誤り訂正レベルでは型番40にも入りません。\n")},
    {"InputAllNul", Ja("テキストが空です。\n")},
    {"InputDevZero", Ja("テキストが長すぎます。この誤り訂正レベルでは型番40にも入りません。\n")},
    {"InputSparseThreeGigabytes", Ja("テキストが長すぎます。この誤り訂正レベルでは型番40にも入りません。\n")},
    {"InputReadErrorDocomo", Ja("/proc/self/memを読めません：入出力エラーです\n")},
    {"OutputDirectory", Ja("out/adirに書き込めません：フォルダです\n")},
    {"OutputInMissingDirectory", Ja("out/missing/x.bmpに書き込めません：ファイルがありません\n")},
    {"OutputInReadOnlyDirectory", Ja("out/ro/new.bmpに書き込めません：アクセスが拒否されました\n")},
    {"OutputReadOnlyFile", Ja("out/readonly.bmpに書き込めません：アクセスが拒否されました\n")},
    {"OutputDevFull", Ja("/dev/fullに書き込めません：ディスクの空きがありません\n")},
    {"NewOutputUnderFileSizeLimit", Ja("x.bmpに書き込めません：ファイルが大きすぎます\n")},
    {"ExistingOutputUnderFileSizeLimit", Ja("out/old.bmpに書き込めません：ファイルが大きすぎます\n")},
    {"SymlinkUnderFileSizeLimit", Ja("out/link.bmpに書き込めません：ファイルが大きすぎます\n")},
    {"OutputForeignLinkInStickyDirectory", Ja("out/sticky/x.bmpに書き込めません：アクセスが拒否されました\n")},
    {"OutputReadOnlyFileAsRoot", Ja("out/readonly.bmpに書き込めません：アクセスが拒否されました\n")},
    {"ExistingOutputWithNoRoomAndNoInode", Ja("full/old.bmpに書き込めません：ディスクの空きがありません\n")},
    {"WritableFileInReadOnlyDirectoryUnderFileSizeLimit", Ja("out/ro/old.bmpに書き込めません：ファイルが大きすぎます\n")},
    {"ExistingOutputOnFullFileSystem", Ja("full/old.bmpに書き込めません：ディスクの空きがありません\n")},
    {"TerminalControlsInANameThroughAPipe", "in/\x1b]52;c;b3duZWQ=\x07\x1b[2J" + Ja("を読めません：ファイルがありません\n")},
    {"C1ControlsInANameThroughAPipe", "in/\xc2\x9b\x9b\x7f\r" + Ja("を読めません：ファイルがありません\n")},
  };
  static const std::string none;
  const auto found = lines.find(caseName);
  return found != lines.end() ? found->second : none;
}

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

// Every name below the folder with its kind, and the bytes of the regular
// files small enough to compare.
struct Snapshot {
  std::map<std::string, std::filesystem::file_type> kinds;
  std::map<std::string, std::string> contents;
};

Snapshot Take(const std::string& root) {
  Snapshot s;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), root);
    const fs::file_type kind = it->symlink_status().type();
    s.kinds[name] = kind;
    if (kind == fs::file_type::regular && it->file_size() <= 1000000) {
      s.contents[name] = test::ReadFileBytes(it->path());
    }
  }
  return s;
}

// The names that appeared, disappeared, changed kind or changed bytes.
std::vector<std::string> Differences(const Snapshot& expected, const Snapshot& actual) {
  std::vector<std::string> found;
  for (const auto& [name, kind] : expected.kinds) {
    const auto it = actual.kinds.find(name);
    if (it == actual.kinds.end()) {
      found.push_back("gone: " + name);
    } else if (it->second != kind) {
      found.push_back("changed kind: " + name);
    }
  }
  for (const auto& entry : actual.kinds) {
    if (expected.kinds.count(entry.first) == 0) found.push_back("appeared: " + entry.first);
  }
  for (const auto& [name, bytes] : expected.contents) {
    const auto it = actual.contents.find(name);
    if (it != actual.contents.end() && it->second != bytes) found.push_back("changed bytes: " + name);
  }
  return found;
}

// A writer for in/fifo that waits for the reader, writes its text and closes.
class FifoWriter {
 public:
  FifoWriter(std::string path, std::string text)
      : thread_([this, path = std::move(path), text = std::move(text)] { Run(path, text); }) {}
  ~FifoWriter() {
    stop_ = true;
    thread_.join();
  }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  void Run(const std::string& path, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(RunTimeoutSeconds);
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
      const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      fcntl(fd, F_SETFL, 0);
      EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      close(fd);
      return;
    }
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

const std::string OldImage = "an old image the user keeps: " + std::string(2000, 'o');

class BadInput : public ::testing::TestWithParam<BadInputCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(dir_.Path("in").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir_.Path("in/adir").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir_.Path("out").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir_.Path("out/adir").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir_.Path("out/ro").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir_.Path("full").c_str(), 0755), 0);
    WriteFileBytes(dir_.Path("in/empty.txt"), "");
    WriteFileBytes(dir_.Path("in/one.txt"), "a");
    WriteFileBytes(dir_.Path("in/32767.txt"), std::string(32767, 'a'));
    WriteFileBytes(dir_.Path("in/32768.txt"), std::string(32768, 'a'));
    WriteFileBytes(dir_.Path("in/70k.txt"), std::string(70000, 'a'));
    WriteFileBytes(dir_.Path("in/nul.txt"), std::string(1000, '\0'));
    WriteFileBytes(dir_.Path("in/ctrlz.txt"), std::string("ab\x1A" "cd", 5));
    WriteFileBytes(dir_.Path("in/cr.txt"), "a\rb\rc");
    WriteFileBytes(dir_.Path("in/note.txt"), "note");
    ASSERT_EQ(link(dir_.Path("in/note.txt").c_str(), dir_.Path("in/hard.txt").c_str()), 0);
    ASSERT_EQ(symlink("note.txt", dir_.Path("in/soft.txt").c_str()), 0);
    WriteFileBytes(dir_.Path("in/unreadable.txt"), "secret");
    ASSERT_EQ(chmod(dir_.Path("in/unreadable.txt").c_str(), 0), 0);
    ASSERT_EQ(truncate(WriteEmpty("in/sparse.txt").c_str(), 3000000000L), 0);
    ASSERT_EQ(mkfifo(dir_.Path("in/fifo").c_str(), 0600), 0);
    WriteFileBytes(dir_.Path("out/old.bmp"), OldImage);
    WriteFileBytes(dir_.Path("out/readonly.bmp"), OldImage);
    ASSERT_EQ(chmod(dir_.Path("out/readonly.bmp").c_str(), 0444), 0);
    ASSERT_EQ(symlink("old.bmp", dir_.Path("out/link.bmp").c_str()), 0);
    WriteFileBytes(dir_.Path("out/ro/old.bmp"), OldImage);
    ASSERT_EQ(chmod(dir_.Path("out/ro").c_str(), 0555), 0);
  }
  void TearDown() override {
    if (mounted_) umount2(dir_.Path("full").c_str(), MNT_DETACH);
    chmod(dir_.Path("out/ro").c_str(), 0755);
  }

  std::string WriteEmpty(const std::string& name) {
    WriteFileBytes(dir_.Path(name), "");
    return dir_.Path(name);
  }
  // A 64 KiB file system holding one old image; false where none can be mounted.
  bool MountFullFileSystem(const char* options = "size=64k") {
    if (mount("tmpfs", dir_.Path("full").c_str(), "tmpfs", 0, options) != 0) return false;
    mounted_ = true;
    WriteFileBytes(dir_.Path("full/old.bmp"), OldImage);
    return true;
  }

  bool MakeForeignLinkInStickyDirectory() {
    const std::string sticky = elsewhere_.Path("sticky");
    const std::string link = sticky + "/x.bmp";
    return chmod(elsewhere_.Path().c_str(), 0755) == 0 && mkdir(sticky.c_str(), 0777) == 0 &&
           chmod(sticky.c_str(), 01777) == 0 && symlink(dir_.Path("out/old.bmp").c_str(), link.c_str()) == 0 &&
           lchown(link.c_str(), ForeignUser, ForeignUser) == 0 &&
           symlink(sticky.c_str(), dir_.Path("out/sticky").c_str()) == 0;
  }

  TempDir dir_;
  TempDir elsewhere_;
  bool mounted_ = false;
};

// The bytes decode to the case's text and have the case's size.
void ExpectImage(const std::string& bytes, const BadInputCase& c) {
  if (c.imageBytes != 0) {
    EXPECT_EQ(static_cast<long>(bytes.size()), c.imageBytes);
  }
  TempDir elsewhere;
  const std::string path = elsewhere.Path("image.bmp");
  WriteFileBytes(path, bytes);
  if (c.text) {
    EXPECT_EQ(DecodeWithZbarimg(path).value_or("<none>"), *c.text);
  }
}

TEST_P(BadInput, EndsAsSpecifiedAndLosesNoFile) {
  const BadInputCase& c = GetParam();
  if (c.setup == Setup::FullFileSystem && !MountFullFileSystem()) {
    GTEST_SKIP() << "no small tmpfs can be mounted here (needs root or CAP_SYS_ADMIN); the file size limit "
                    "cases cover a write that fails over an old file";
  }
  if (c.setup == Setup::NoInodeLeft && !MountFullFileSystem("size=64k,nr_inodes=2")) {
    GTEST_SKIP() << "no small tmpfs can be mounted here (needs root or CAP_SYS_ADMIN)";
  }
  std::optional<test::ScopedKernelSetting> protectLinks;
  if (c.setup == Setup::ForeignLinkInStickyDirectory) {
    protectLinks.emplace("/proc/sys/fs/protected_symlinks", "1");
    if (!protectLinks->Held() || !MakeForeignLinkInStickyDirectory()) {
      GTEST_SKIP() << "needs root and fs.protected_symlinks set to 1";
    }
  }
  std::optional<FifoWriter> writer;
  if (c.setup == Setup::FifoWriter) writer.emplace(dir_.Path("in/fifo"), "through a fifo\n");
  const Snapshot before = Take(dir_.Path());

  ProcessOptions options;
  options.workingDirectory = dir_.Path();
  options.timeoutSeconds = RunTimeoutSeconds;
  options.fileSizeLimit = c.fileSizeLimit;
  options.withoutPermissionOverride = c.withoutPermissionOverride;
  options.standardOutputClosed = c.standardOutputClosed;
  const ProcessResult r = RunTarvo(c.args, options);
  writer.reset();

  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.termSignal, 0);
  EXPECT_EQ(r.exitStatus, c.exitStatus);
  if (c.image == Image::OnStandardOutput) {
    ExpectImage(r.standardOutput, c);
  } else if (!c.standardOutputClosed) {
    EXPECT_EQ(r.standardOutput, c.output);
  }
  EXPECT_EQ(r.standardError, c.standardError + JapaneseCauseLine(c.name));

  // Nothing appears, disappears or changes kind; every old file keeps its
  // bytes, except the one the image was written to.
  Snapshot expected = before;
  if (c.image == Image::Written) {
    expected.kinds.try_emplace(c.imageFile, std::filesystem::file_type::regular);
    expected.contents.erase(c.imageFile);
  }
  Snapshot after = Take(dir_.Path());
  if (c.image == Image::Written) after.contents.erase(c.imageFile);
  EXPECT_EQ(Differences(expected, after), std::vector<std::string>{});

  if (c.image == Image::Written) {
    const std::string path = dir_.Path(c.imageFile);
    if (c.imageBytes != 0) {
      EXPECT_EQ(static_cast<long>(std::filesystem::file_size(path)), c.imageBytes);
    }
    if (c.text) {
      EXPECT_EQ(DecodeWithZbarimg(path).value_or("<none>"), *c.text);
    }
  }
  struct stat full {};
  EXPECT_EQ(stat("/dev/full", &full), 0);
  EXPECT_TRUE(S_ISCHR(full.st_mode));
}

BadInputCase Writes(BadInputCase c, std::string text, long imageBytes = 0) {
  c.image = Image::Written;
  c.text = std::move(text);
  c.imageBytes = imageBytes;
  return c;
}

BadInputCase WithHints(BadInputCase c, std::string hints) {
  c.standardError = std::move(hints);
  return c;
}

// The Japanese notice of an argument whose value falls back.
BadInputCase FallingBack(BadInputCase c, FallbackNotice notice, const std::string& argument) {
  char line[300];
  std::snprintf(line, sizeof line, FallbackNoticeIn(UserLanguage::Japanese, notice), argument.c_str());
  c.standardError += line;
  return c;
}

BadInputCase Sized(BadInputCase c, long imageBytes) {
  c.image = Image::Written;
  c.imageBytes = imageBytes;
  return c;
}

BadInputCase Limited(BadInputCase c) {
  c.fileSizeLimit = FileSizeLimit;
  return c;
}

BadInputCase Unprivileged(BadInputCase c) {
  c.withoutPermissionOverride = true;
  return c;
}

BadInputCase Prepared(BadInputCase c, Setup setup) {
  c.setup = setup;
  return c;
}

BadInputCase ToStandardOutput(BadInputCase c, std::string text, long imageBytes) {
  c.image = Image::OnStandardOutput;
  c.text = std::move(text);
  c.imageBytes = imageBytes;
  return c;
}

// Version 1 images of "abc": at the initial module size 4, at module size 2
// (the fallback of every out-of-range size) and at sizes 1 and 20.
constexpr long Size4 = 1918;
constexpr long Size2 = 526;
constexpr long Size1 = 178;
constexpr long Size20 = 44142;
constexpr long Version2Size4 = 2702;

const std::string Long(100000, 'a');

std::vector<BadInputCase> Cases() {
  std::vector<BadInputCase> cases = {
      // Arguments.
      {"HundredKilobyteText", {"/IT" + Long, "/OFx.bmp"}, Capacity, 2},
      {"HundredKilobyteOutputName", {"/ITabc", "/OF" + Long}, SaveFailed, 3},
      Writes({"HundredKilobyteIgnoredArgument", {"/ITabc", Long, "/" + Long, "/OFx.bmp"}, "", 0}, "abc", Size4),
      {"EmptyArgumentAlone", {""}, Missing, 1},
      // The image never replaces the text it came from, however the names
      // reach the one file.
      {"InputAsOutput", {"/IFin/note.txt", "/OFin/note.txt"}, SameFile, 3},
      {"InputAsOutputByAnotherPath", {"/IFin/note.txt", "/OF./in/adir/../note.txt"}, SameFile, 3},
      {"InputAsOutputThroughASymbolicLink", {"/IFin/note.txt", "/OFin/soft.txt"}, SameFile, 3},
      {"InputThroughASymbolicLinkAsOutput", {"/IFin/soft.txt", "/OFin/note.txt", "/OC"}, SameFile, 3},
      {"InputAsOutputThroughAHardLink", {"/IFin/hard.txt", "/OFin/note.txt"}, SameFile, 3},
      {"InputAsOutputWithATag", {"/KD", "/IFin/note.txt", "/OFin/hard.txt"}, SameFile, 3},
      Writes({"EmptyArgumentsAround", {"", "/ITabc", "", "/OFx.bmp", ""}, "", 0}, "abc", Size4),
      Writes({"ControlAndHighBytesAsText", {"/IT" + ControlAndHighBytes(), "/OFx.bmp"}, "", 0},
             ControlAndHighBytes()),
      Writes({"ControlAndHighBytesAsOptionLetters", {"/\x01", "/\xFF", "/I\x80x", "/O\x1F", "/ITabc", "/OFx.bmp"},
              "", 0},
             "abc", Size4),
      FallingBack(Writes({"Size32767FallsBack", {"/ITabc", "/S32767", "/OFx.bmp"}, "", 0}, "abc", Size2),
                  FallbackNotice::ModuleSize, "/S32767"),
      FallingBack(Writes({"Size32768IsNegative", {"/ITabc", "/S32768", "/OFx.bmp"}, "", 0}, "abc", Size2),
                  FallbackNotice::ModuleSize, "/S32768"),
      FallingBack(Writes({"Size65535IsMinusOne", {"/ITabc", "/S65535", "/OFx.bmp"}, "", 0}, "abc", Size2),
                  FallbackNotice::ModuleSize, "/S65535"),
      Writes({"Size65537IsOne", {"/ITabc", "/S65537", "/OFx.bmp"}, "", 0}, "abc", Size1),
      Writes({"Size65556IsTwenty", {"/ITabc", "/S65556", "/OFx.bmp"}, "", 0}, "abc", Size20),
      FallingBack(Writes({"Size2147483647", {"/ITabc", "/S2147483647", "/OFx.bmp"}, "", 0}, "abc", Size2),
                  FallbackNotice::ModuleSize, "/S2147483647"),
      FallingBack(Writes({"Size2147483648Wraps", {"/ITabc", "/S2147483648", "/OFx.bmp"}, "", 0}, "abc", Size2),
                  FallbackNotice::ModuleSize, "/S2147483648"),
      Writes({"Size4294967297WrapsToOne", {"/ITabc", "/S4294967297", "/OFx.bmp"}, "", 0}, "abc", Size1),
      Writes({"SizeMinus4294967295WrapsToOne", {"/ITabc", "/S-4294967295", "/OFx.bmp"}, "", 0}, "abc", Size1),
      Writes({"Version65538IsTwo", {"/ITabc", "/V65538", "/OFx.bmp"}, "", 0}, "abc", Version2Size4),
      {"Version4294967336IsForty", {"/ITabc", "/V4294967336", "/OFx.bmp"}, MatrixOver, 2},
      Writes({"LevelAndMaskPastTheLimits", {"/ITabc", "/L65539", "/M4294967303", "/OFx.bmp"}, "", 0}, "abc",
             Size4),
      // Every option letter with nothing after it.
      Writes({"SlashAlone", {"/ITabc", "/OFx.bmp", "/"}, "", 0}, "abc", Size4),
      {"DebugAlone", {"/D"}, DebugAlone, 1},
      FallingBack(Writes({"EAlone", {"/ITabc", "/OFx.bmp", "/E"}, "", 0}, "abc", Size4),
                  FallbackNotice::ExtendIgnored, "/E"),
      Writes({"IAlone", {"/ITabc", "/OFx.bmp", "/I"}, "", 0}, "abc", Size4),
      {"ITAlone", {"/OFx.bmp", "/IT"}, Capacity, 2},
      {"IFAlone", {"/ITabc", "/OFx.bmp", "/IF"}, CantOpen(""), 2},
      Writes({"KAlone", {"/ITabc", "/OFx.bmp", "/K"}, "", 0}, "abc", Size4),
      Writes({"LAlone", {"/ITabc", "/OFx.bmp", "/L"}, "", 0}, "abc", Size4),
      Writes({"MAlone", {"/ITabc", "/OFx.bmp", "/M"}, "", 0}, "abc", Size4),
      Writes({"OAlone", {"/ITabc", "/OFx.bmp", "/O"}, "", 0}, "abc", Size4),
      {"OFAlone", {"/ITabc", "/OF"}, SaveFailed, 3},
      Sized({"RAlone", {"/ITabc", "/OFx.bmp", "/R"}, "", 0}, Size4),
      FallingBack(Writes({"SAlone", {"/ITabc", "/OFx.bmp", "/S"}, "", 0}, "abc", Size2),
                  FallbackNotice::ModuleSize, "/S"),
      FallingBack(Writes({"VAlone", {"/ITabc", "/OFx.bmp", "/V"}, "", 0}, "abc", Size4),
                  FallbackNotice::Version, "/V"),
      // Input files.
      {"MissingInput", {"/IFin/missing.txt", "/OFx.bmp"}, CantOpen("in/missing.txt"), 2},
      {"DirectoryInput", {"/IFin/adir", "/OFx.bmp"}, CantOpen("in/adir"), 2},
      Unprivileged({"UnreadableInput", {"/IFin/unreadable.txt", "/OFx.bmp"}, CantOpen("in/unreadable.txt"), 2}),
      {"EmptyInput", {"/IFin/empty.txt", "/OFx.bmp"}, Capacity, 2},
      Writes({"OneByteInput", {"/IFin/one.txt", "/OFx.bmp"}, "", 0}, "a", Size4),
      {"Input32767Bytes", {"/IFin/32767.txt", "/OFx.bmp"}, Capacity, 2},
      {"Input32768Bytes", {"/IFin/32768.txt", "/OFx.bmp"}, Capacity, 2},
      {"Input70Kilobytes", {"/IFin/70k.txt", "/OFx.bmp"}, Capacity, 2},
      {"InputAllNul", {"/IFin/nul.txt", "/OFx.bmp"}, Capacity, 2},
      Writes({"InputWithCtrlZInside", {"/IFin/ctrlz.txt", "/OFx.bmp"}, "", 0}, "ab", Size4),
      Writes({"InputWithCarriageReturnsAlone", {"/IFin/cr.txt", "/OFx.bmp"}, "", 0}, "abc", Size4),
      {"InputDevZero", {"/IF/dev/zero", "/OFx.bmp"}, Capacity, 2},
      {"InputSparseThreeGigabytes", {"/IFin/sparse.txt", "/OFx.bmp"}, Capacity, 2},
      // Reading fails after the tag is in place: no symbol of the tag alone.
      {"InputReadErrorDocomo", {"/IF/proc/self/mem", "/KD", "/OFx.bmp"}, CantOpen("/proc/self/mem"), 2},
      // Output names.
      {"OutputDirectory", {"/ITabc", "/OFout/adir"}, SaveFailed, 3},
      {"OutputInMissingDirectory", {"/ITabc", "/OFout/missing/x.bmp"}, SaveFailed, 3},
      Unprivileged({"OutputInReadOnlyDirectory", {"/ITabc", "/OFout/ro/new.bmp"}, SaveFailed, 3}),
      Unprivileged({"OutputReadOnlyFile", {"/ITabc", "/OFout/readonly.bmp"}, SaveFailed, 3}),
      {"OutputDevFull", {"/ITabc", "/OF/dev/full"}, SaveFailed, 3},
      Limited({"NewOutputUnderFileSizeLimit", {"/ITabc", "/V10", "/S20", "/OFx.bmp"}, SaveFailed, 3}),
      Limited({"ExistingOutputUnderFileSizeLimit", {"/ITabc", "/V10", "/S20", "/OFout/old.bmp"}, SaveFailed, 3}),
      Limited({"SymlinkUnderFileSizeLimit", {"/ITabc", "/V10", "/S20", "/OFout/link.bmp"}, SaveFailed, 3}),
      // The name is opened as open() opens it: the kernel's checks decide.
      Prepared({"OutputForeignLinkInStickyDirectory", {"/ITabc", "/OFout/sticky/x.bmp"}, SaveFailed, 3},
               Setup::ForeignLinkInStickyDirectory),
      {"OutputReadOnlyFileAsRoot", {"/ITabc", "/OFout/readonly.bmp"}, SaveFailed, 3},
      // A name of a descriptor the run holds gets the image written to it.
      ToStandardOutput({"OutputDevStdout", {"/ITabc", "/OF/dev/stdout"}, "", 0}, "abc", Size4),
      ToStandardOutput({"OutputDevFd1", {"/ITabc", "/OF/dev/fd/1"}, "", 0}, "abc", Size4),
      ToStandardOutput({"OutputProcSelfFd1", {"/ITabc", "/OF/proc/self/fd/1"}, "", 0}, "abc", Size4),
      // Written in place, the old file is kept whole when the room cannot be had.
      Prepared({"ExistingOutputWithNoRoomAndNoInode", {"/ITabc", "/V10", "/S20", "/OFfull/old.bmp"}, SaveFailed, 3},
               Setup::NoInodeLeft),
      Unprivileged(Limited({"WritableFileInReadOnlyDirectoryUnderFileSizeLimit",
                            {"/ITabc", "/V10", "/S20", "/OFout/ro/old.bmp"},
                            SaveFailed,
                            3})),
  };
  BadInputCase fifo = Writes({"InputFifoWithWriter", {"/IFin/fifo", "/OFx.bmp"}, "", 0}, "through a fifo\n");
  fifo.setup = Setup::FifoWriter;
  cases.push_back(fifo);
  BadInputCase full{"ExistingOutputOnFullFileSystem", {"/ITabc", "/V10", "/S20", "/OFfull/old.bmp"}, SaveFailed, 3};
  full.setup = Setup::FullFileSystem;
  cases.push_back(full);
  BadInputCase link = Writes({"SymlinkToExistingFile", {"/ITabc", "/OFout/link.bmp"}, "", 0}, "abc", Size4);
  link.imageFile = "out/old.bmp";
  cases.push_back(link);
  // Where no new file can be made beside it, a writable file is written in place.
  BadInputCase inPlace =
      Unprivileged(Writes({"WritableFileInReadOnlyDirectory", {"/ITabc", "/OFout/ro/old.bmp"}, "", 0}, "abc", Size4));
  inPlace.imageFile = "out/ro/old.bmp";
  cases.push_back(inPlace);
  BadInputCase closed = Writes({"ClosedStandardOutput", {"/D", "/ITabc", "/V38", "/OFx.bmp"}, "", 0}, "abc");
  closed.standardOutputClosed = true;
  cases.push_back(closed);
  // Messages and requests: a pipe gets the user's bytes unchanged, and a
  // request for the usage or the version does nothing else.
  const std::string usage = Joined(UsageLines, UsageLineCount);
  const std::vector<BadInputCase> messageCases = {
      {"TerminalControlsInANameThroughAPipe", {"/IFin/\x1b]52;c;b3duZWQ=\x07\x1b[2J", "/OFx.bmp"},
       CantOpen("in/\x1b]52;c;b3duZWQ=\x07\x1b[2J"), 2},
      {"C1ControlsInANameThroughAPipe", {"/IFin/\xc2\x9b\x9b\x7f\r", "/OFx.bmp"}, CantOpen("in/\xc2\x9b\x9b\x7f\r"), 2},
      {"HelpAmongHostileArguments", {"/D", "/IF/dev/zero", "/OFx.bmp", "/OFout/old.bmp", "/S65541", "--help"}, usage,
       0},
      {"DosHelpBeforeARunOverAnOldFile", {"/?", "/ITabc", "/OFout/old.bmp"}, usage, 0},
      {"VersionBeforeAFileThatCannotBeRead", {"--version", "/IFin/unreadable.txt", "/OFx.bmp"}, VersionLine, 0},
      WithHints(Writes({"HelpLookalikesAreIgnored", {"--Help", "-?", "/?/", "--version=1", "/ITabc", "/OFx.bmp"}, "", 0},
                       "abc", Size4),
                DashHint),
  };
  cases.insert(cases.end(), messageCases.begin(), messageCases.end());
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BadInputCase>& test_info) {
                           return std::string(test_info.param.name);
                         });

// The input is known as the file that was read, not by its name looked up
// again: here /IF names a link to a FIFO, and the link is pointed elsewhere
// while the run still reads (before the FIFO's writer closes, so before the
// run can see the end of its text). /OF naming the FIFO is still refused, and
// not one byte of an image reaches the FIFO.
TEST(BadInputRaces, TheFileReadIsRefusedAsOutputAfterItsNameWasPointedElsewhere) {
  TempDir dir;
  const std::string fifo = dir.Path("text.fifo");
  const std::string link = dir.Path("in.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  WriteFileBytes(dir.Path("other.txt"), "other");
  ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
  std::atomic<bool> runEnded{false};
  std::string reachedTheFifo;
  std::thread feeder([&] {
    const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (writer < 0) return;
    if (write(writer, "hello", 5) != 5) return;
    const std::string swapped = dir.Path("in.new");
    if (symlink(dir.Path("other.txt").c_str(), swapped.c_str()) != 0 || rename(swapped.c_str(), link.c_str()) != 0) {
      return;
    }
    // A reader, so that a run that goes on to write into the FIFO is not held up.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    close(writer);
    while (!runEnded) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    char piece[4096];
    for (ssize_t n = 0; (n = read(reader, piece, sizeof piece)) > 0;) reachedTheFifo.append(piece, static_cast<size_t>(n));
    close(reader);
  });
  ProcessOptions options;
  options.timeoutSeconds = RunTimeoutSeconds;
  const ProcessResult result = RunTarvo({"/IF" + link, "/OF" + fifo}, options);
  runEnded = true;
  feeder.join();
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.standardOutput, SameFile);
  EXPECT_EQ(reachedTheFifo.size(), 0u);
}

}  // namespace
}  // namespace tarvo
