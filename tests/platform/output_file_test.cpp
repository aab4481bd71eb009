/*
 * Exercises output that either replaces the named file whole or leaves it as it was.
 * CreateOutputFile returns a handle or -1 and WriteOutputFile sends bytes through it; then
 * FinishOutputFile puts the result in place, or CloseOutputFile and DiscardOutputFile give it up.
 * The tests look at the bytes, the permissions and the directory listing, where any leftover
 * working file would show. Links, FIFOs and devices have tests of their own, because replacing or
 * removing the name itself would destroy them.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::PathExists;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// The length is passed in 16 bits, so one call can take at most 65535 bytes: 70000 would be cut to
// 4464 and fail the comparison. A failed ASSERT leaves only this helper, and the calling test goes
// on.
void WriteAll(int16_t handle, const std::string& bytes) {
  ASSERT_EQ(WriteOutputFile(handle, reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<uint16_t>(bytes.size())),
            bytes.size());
}

// Creates, writes and finishes; 1 when the bytes are in place.
int16_t WriteWhole(const std::string& name, const std::string& bytes) {
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, name.c_str());
  if (handle < 0) return 0;
  WriteAll(handle, bytes);
  // The handle is still open here. Throughout these tests it is closed by the caller only when the
  // file is then discarded or abandoned.
  return FinishOutputFile(file);
}

// A set, because directory_iterator gives no particular order. It skips only "." and "..", so
// hidden working files are listed too.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

mode_t PermissionBits(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type but keeps the set-id and sticky bits, so an unexpected one fails
  // the comparison as well.
  return info.st_mode & 07777;
}

TEST(OutputFile, ANewFileAppearsOnlyCompleteAtTheFinish) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  ASSERT_GE(handle, 0);
  WriteAll(handle, "first content");
  // Until the finish nothing may exist under the final name, not even an empty file.
  EXPECT_FALSE(PathExists(path));
  ASSERT_EQ(FinishOutputFile(file), 1);
  EXPECT_EQ(ReadFileBytes(path), "first content");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.bin"});
}

TEST(OutputFile, ANewFileTakesThePermissionsOfTheUmask) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  // The umask belongs to the whole process, so it is put back before the first ASSERT that could
  // leave the test. 0666 without the bits of 027 is 0640; the 0600 that mkstemp gives a file would
  // fail.
  const mode_t saved = umask(027);
  const int16_t written = WriteWhole(path, "bytes");
  umask(saved);
  ASSERT_EQ(written, 1);
  EXPECT_EQ(PermissionBits(path), 0640u);
}

TEST(OutputFile, AnExistingFileIsReplacedWholeKeepingItsPermissions) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  WriteFileBytes(path, "old content, longer than the new one");
  // No common umask yields 0604 from 0666, so finding it afterwards shows that it was carried over
  // from the old file.
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  ASSERT_GE(handle, 0);
  // The explicit length is needed because the data starts with a zero byte. The other three bytes
  // are ones that a text mode would alter.
  WriteAll(handle, std::string("\x00\x0d\x0a\x1a", 4));
  EXPECT_EQ(ReadFileBytes(path), "old content, longer than the new one");
  ASSERT_EQ(FinishOutputFile(file), 1);
  EXPECT_EQ(ReadFileBytes(path), std::string("\x00\x0d\x0a\x1a", 4));
  EXPECT_EQ(PermissionBits(path), 0604u);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.bin"});
}

TEST(OutputFile, AFailedWriteLeavesTheOldFileAndNoNewOne) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  WriteFileBytes(path, "old content");
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  ASSERT_GE(handle, 0);
  // The new bytes have been written by now, so the old content found below shows that they went
  // somewhere else.
  WriteAll(handle, std::string(5000, 'n'));
  CloseOutputFile(handle);  // as a failed write leaves it
  DiscardOutputFile(file);
  EXPECT_EQ(ReadFileBytes(path), "old content");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.bin"});
}

TEST(OutputFile, AFailedNewFileLeavesNothing) {
  TempDir dir;
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, dir.Path("out.bin").c_str());
  ASSERT_GE(handle, 0);
  CloseOutputFile(handle);
  DiscardOutputFile(file);
  EXPECT_TRUE(Names(dir.Path()).empty());
}

TEST(OutputFile, DiscardLeavesAFileThatTookTheNamesPlace) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  ASSERT_GE(handle, 0);
  CloseOutputFile(handle);
  // The name was free at the create and is taken before the discard. A discard that removed
  // whatever stands at the final name would delete this file.
  WriteFileBytes(path, "another file");
  DiscardOutputFile(file);
  EXPECT_EQ(ReadFileBytes(path), "another file");
}

// Relative links resolve against the directory of the link; the file at the
// end of the chain is replaced, every link stays a link.
TEST(OutputFile, ThroughSymbolicLinksTheirTargetIsReplaced) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("sub").c_str(), 0700), 0);
  WriteFileBytes(dir.Path("sub/target.bin"), std::string(10000, 'o'));
  // "outer" leads to sub/inner, and that to target.bin beside it. Resolved against the wrong
  // directory, the second link would lead to a target.bin outside sub, and the old 10000 bytes
  // would stay.
  ASSERT_EQ(symlink("target.bin", dir.Path("sub/inner").c_str()), 0);
  ASSERT_EQ(symlink("sub/inner", dir.Path("outer").c_str()), 0);
  ASSERT_EQ(WriteWhole(dir.Path("outer"), "new"), 1);
  EXPECT_EQ(ReadFileBytes(dir.Path("sub/target.bin")), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("outer")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("sub/inner")));
  EXPECT_EQ(Names(dir.Path("sub")), (std::set<std::string>{"inner", "target.bin"}));
}

TEST(OutputFile, ALinkToAMissingFileGetsItsTargetCreated) {
  TempDir dir;
  // The link exists but its target does not, so a check that follows links reports a missing file.
  // Creating the output at the link's own name would replace the link.
  ASSERT_EQ(symlink(dir.Path("made.bin").c_str(), dir.Path("link").c_str()), 0);
  ASSERT_EQ(WriteWhole(dir.Path("link"), "made"), 1);
  EXPECT_EQ(ReadFileBytes(dir.Path("made.bin")), "made");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link")));
}

TEST(OutputFile, CannotCreateInAMissingDirectoryOrWithAnEmptyName) {
  TempDir dir;
  OutputFile file;
  EXPECT_EQ(CreateOutputFile(file, dir.Path("no/such/dir.bmp").c_str()), -1);
  EXPECT_EQ(CreateOutputFile(file, ""), -1);
  // A trailing slash can only name a directory, so no regular file may appear under the name
  // without it.
  EXPECT_EQ(CreateOutputFile(file, dir.Path("name-as-directory/").c_str()), -1);
  EXPECT_EQ(CreateOutputFile(file, dir.Path().c_str()), -1);
  EXPECT_TRUE(Names(dir.Path()).empty());
}

TEST(OutputFile, OpeningAFifoWithoutAReaderFailsAtOnce) {
  TempDir dir;
  const std::string fifo = dir.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  OutputFile file;
  // Opening a FIFO for writing normally blocks until a reader comes. A blocking open would hang
  // the test here instead of returning -1.
  EXPECT_EQ(CreateOutputFile(file, fifo.c_str()), -1);
  EXPECT_TRUE(PathExists(fifo));
}

TEST(OutputFile, AFifoIsWrittenDirectlyAndNeverRemoved) {
  TempDir dir;
  const std::string fifo = dir.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader must be there before the create, or that would fail as in the test above.
  // O_NONBLOCK lets this open return without waiting for a writer.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, fifo.c_str());
  ASSERT_GE(handle, 0);
  // No replacement takes place: the bytes go into the FIFO itself, which is why the reader gets
  // them before any finish.
  EXPECT_EQ(file.bReplacing, 0);
  WriteAll(handle, "through");
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 7);
  CloseOutputFile(handle);
  close(reader);
  DiscardOutputFile(file);
  EXPECT_TRUE(PathExists(fifo));
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"pipe"});
}

// A device node of its own (a copy of /dev/null), so that a fault here can
// never remove the machine's.
TEST(OutputFile, NeverRemovesADevice) {
  TempDir dir;
  const std::string device = dir.Path("null");
  // Making a device node needs a privilege that ordinary users lack, so a refusal skips the test
  // instead of failing it.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod not permitted";
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, device.c_str());
  ASSERT_GE(handle, 0);
  EXPECT_EQ(file.bReplacing, 0);
  EXPECT_EQ(file.bRegular, 0);
  CloseOutputFile(handle);
  DiscardOutputFile(file);
  EXPECT_TRUE(PathExists(device));
}

TEST(OutputFile, ReportsAShortWrite) {
  OutputFile file;
  // This Linux device can be opened, but each write to it fails for lack of space, so the call has
  // to report 0 and not 16.
  const int16_t handle = CreateOutputFile(file, "/dev/full");
  ASSERT_GE(handle, 0);
  const uint8_t bytes[16] = {};
  EXPECT_EQ(WriteOutputFile(handle, bytes, sizeof bytes), 0);
  CloseOutputFile(handle);
}

}  // namespace
}  // namespace tarvo
