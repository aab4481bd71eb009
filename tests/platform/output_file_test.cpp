#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::PathExists;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

void WriteAll(int16_t handle, const std::string& bytes) {
  ASSERT_EQ(WriteOutputFile(handle, reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<uint16_t>(bytes.size())),
            bytes.size());
}

TEST(OutputFile, CreatesANewFileAndTruncatesAnExistingOne) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  OutputFileIdentity identity;
  int16_t handle = CreateOutputFile(path.c_str(), identity);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(identity.bRegular, 1);
  WriteAll(handle, "first content, longer");
  CloseOutputFile(handle);

  handle = CreateOutputFile(path.c_str(), identity);
  ASSERT_GE(handle, 0);
  WriteAll(handle, std::string("\x00\x0d\x0a\x1a", 4));
  CloseOutputFile(handle);
  EXPECT_EQ(ReadFileBytes(path), std::string("\x00\x0d\x0a\x1a", 4));
}

TEST(OutputFile, CannotCreateInAMissingDirectoryOrWithAnEmptyName) {
  TempDir dir;
  OutputFileIdentity identity;
  EXPECT_EQ(CreateOutputFile(dir.Path("no/such/dir.bmp").c_str(), identity), -1);
  EXPECT_EQ(CreateOutputFile("", identity), -1);
}

TEST(OutputFile, RemovesTheRegularFileItCreated) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  OutputFileIdentity identity;
  const int16_t handle = CreateOutputFile(path.c_str(), identity);
  ASSERT_GE(handle, 0);
  CloseOutputFile(handle);
  RemoveCreatedFile(path.c_str(), identity);
  EXPECT_FALSE(PathExists(path));
}

TEST(OutputFile, LeavesAFileThatTookTheNamesPlace) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  OutputFileIdentity identity;
  const int16_t handle = CreateOutputFile(path.c_str(), identity);
  ASSERT_GE(handle, 0);
  CloseOutputFile(handle);
  ASSERT_EQ(rename(path.c_str(), dir.Path("kept.bin").c_str()), 0);
  WriteFileBytes(path, "another file");
  RemoveCreatedFile(path.c_str(), identity);
  EXPECT_EQ(ReadFileBytes(path), "another file");
}

TEST(OutputFile, OpeningAFifoWithoutAReaderFailsAtOnce) {
  TempDir dir;
  const std::string fifo = dir.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  OutputFileIdentity identity;
  EXPECT_EQ(CreateOutputFile(fifo.c_str(), identity), -1);
  EXPECT_TRUE(PathExists(fifo));
}

TEST(OutputFile, NeverRemovesAFifo) {
  TempDir dir;
  const std::string fifo = dir.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  OutputFileIdentity identity;
  const int16_t handle = CreateOutputFile(fifo.c_str(), identity);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(identity.bRegular, 0);
  CloseOutputFile(handle);
  close(reader);
  RemoveCreatedFile(fifo.c_str(), identity);
  EXPECT_TRUE(PathExists(fifo));
}

// A device node of its own (a copy of /dev/null), so that a fault here can
// never remove the machine's.
TEST(OutputFile, NeverRemovesADevice) {
  TempDir dir;
  const std::string device = dir.Path("null");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod not permitted";
  OutputFileIdentity identity;
  const int16_t handle = CreateOutputFile(device.c_str(), identity);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(identity.bRegular, 0);
  CloseOutputFile(handle);
  RemoveCreatedFile(device.c_str(), identity);
  EXPECT_TRUE(PathExists(device));
}

TEST(OutputFile, ReportsAShortWrite) {
  OutputFileIdentity identity;
  const int16_t handle = CreateOutputFile("/dev/full", identity);
  ASSERT_GE(handle, 0);
  const uint8_t bytes[16] = {};
  EXPECT_EQ(WriteOutputFile(handle, bytes, sizeof bytes), 0);
  CloseOutputFile(handle);
}

}  // namespace
}  // namespace tarvo
