/*
 * Drives the write buffer over real files and compares three things: the bytes handed in, the
 * counts the buffer keeps and the size of the file on disk. The fixture creates the output file
 * and resets the buffer onto its handle before each of its tests. Bytes then pass through the
 * buffer to the file, and a test that reads the result back flushes first and finishes the file
 * second. The last test swaps in a device that refuses writes.
 */
#include "output/file_write_buffer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// A buffer over a new file, and what the file holds at any moment.
struct BufferFixture : ::testing::Test {
  TempDir dir;
  std::string path = dir.Path("out.bin");
  std::unique_ptr<FileWriteBuffer> buffer = std::make_unique<FileWriteBuffer>();
  OutputFile file;

  void SetUp() override {
    const int16_t handle = CreateOutputFile(file, path.c_str());
    ASSERT_GE(handle, 0);
    ResetFileBuffer(*buffer, handle);
  }
  // What has reached the file so far, wherever it is being written.
  long FileSize() const {
    struct stat info {};
    return fstat(file.nHandle, &info) == 0 ? static_cast<long>(info.st_size) : -1;
  }
  int16_t Write(const std::vector<uint8_t>& bytes) {
    // The count is passed in 16 bits, so a vector must stay within 65535 bytes or its size would
    // wrap.
    return WriteFileBuffer(*buffer, bytes.data(), static_cast<uint16_t>(bytes.size()));
  }
};

std::vector<uint8_t> Counting(size_t count, size_t start = 0) {
  std::vector<uint8_t> bytes(count);
  // The factor 7 is odd, so 256 bytes in a row all differ; passing the running total as start
  // continues the sequence across writes.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((start + i) * 7);
  return bytes;
}

TEST_F(BufferFixture, HoldsBytesUntilTheBufferIsExactlyFull) {
  ASSERT_EQ(Write(Counting(4095)), 1);
  EXPECT_EQ(FileSize(), 0);
  EXPECT_EQ(buffer->nUsed, 4095);
  EXPECT_EQ(buffer->nFree, 1);
  ASSERT_EQ(Write(Counting(1, 4095)), 1);
  EXPECT_EQ(FileSize(), 4096);
  EXPECT_EQ(buffer->nUsed, 0);
  EXPECT_EQ(buffer->nFree, 4096);
}

TEST_F(BufferFixture, WritesOnlyWholeBuffersUntilTheFlush) {
  // 54 + 8 header bytes, then 4-byte groups, as the BMP writer sends them.
  std::vector<uint8_t> all = Counting(54);
  ASSERT_EQ(Write(all), 1);
  size_t total = all.size();
  const std::vector<uint8_t> palette = Counting(8, total);
  ASSERT_EQ(Write(palette), 1);
  all.insert(all.end(), palette.begin(), palette.end());
  total += palette.size();
  // The 62 header bytes leave 4034 free, not a multiple of 4, so one group straddles the boundary
  // with two bytes on each side.
  for (int i = 0; i < 3000; ++i) {
    const std::vector<uint8_t> group = Counting(4, total);
    ASSERT_EQ(Write(group), 1);
    all.insert(all.end(), group.begin(), group.end());
    total += group.size();
    ASSERT_EQ(FileSize() % 4096, 0);
    ASSERT_EQ(static_cast<size_t>(FileSize()) + static_cast<size_t>(buffer->nUsed), total);
  }
  // Of 12062 bytes, 8192 are in the file and 3870 still wait here.
  ASSERT_EQ(FlushFileBuffer(*buffer), 1);
  ASSERT_EQ(FinishOutputFile(file), 1);
  const std::string written = ReadFileBytes(path);
  EXPECT_EQ(written, std::string(all.begin(), all.end()));
}

TEST_F(BufferFixture, AWriteLargerThanTheBufferPassesInWholeBuffers) {
  ASSERT_EQ(Write(Counting(100)), 1);
  // 3996 bytes fill the first buffer, 4096 make the second, and 1908 stay waiting.
  ASSERT_EQ(Write(Counting(10000, 100)), 1);
  EXPECT_EQ(FileSize(), 8192);
  EXPECT_EQ(buffer->nUsed, 10100 - 8192);
  ASSERT_EQ(FlushFileBuffer(*buffer), 1);
  ASSERT_EQ(FinishOutputFile(file), 1);
  EXPECT_EQ(ReadFileBytes(path), [] {
    const std::vector<uint8_t> v = Counting(10100);
    return std::string(v.begin(), v.end());
  }());
}

TEST_F(BufferFixture, FlushWithNothingWaitingWritesNothing) {
  ASSERT_EQ(FlushFileBuffer(*buffer), 1);
  EXPECT_EQ(FileSize(), 0);
  ASSERT_EQ(FinishOutputFile(file), 1);
}

TEST(FileWriteBufferFailure, AShortWriteClosesTheHandleAndFails) {
  auto buffer = std::make_unique<FileWriteBuffer>();
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, "/dev/full");
  ASSERT_GE(handle, 0);
  ResetFileBuffer(*buffer, handle);
  // More than 4096 bytes, so the device is written to within this call instead of the bytes just
  // being held.
  const std::vector<uint8_t> bytes = Counting(5000);
  EXPECT_EQ(WriteFileBuffer(*buffer, bytes.data(), static_cast<uint16_t>(bytes.size())), 0);
  // F_GETFD gives -1 once the descriptor is closed.
  EXPECT_EQ(fcntl(handle, F_GETFD), -1);
}

}  // namespace
}  // namespace tarvo
