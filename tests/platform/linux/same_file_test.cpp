#include "platform/same_file.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

// The input file noted while it is open for reading, as the source text is read.
InputFileIdentity NotedWhileOpen(const std::string& name) {
  InputFileIdentity input;
  TextFile file;
  if (OpenTextFile(file, name.c_str(), 1024) != 0) NoteInputFile(input, file, name.c_str());
  CloseTextFile(file);
  return input;
}

TEST(NameReachesInputFile, FollowsEveryLinkAndNothingElse) {
  test::TempDir dir;
  test::WriteFileBytes(dir.Path("a.txt"), "a");
  test::WriteFileBytes(dir.Path("b.txt"), "a");
  ASSERT_EQ(mkdir(dir.Path("sub").c_str(), 0755), 0);
  ASSERT_EQ(link(dir.Path("a.txt").c_str(), dir.Path("hard.txt").c_str()), 0);
  ASSERT_EQ(symlink("a.txt", dir.Path("soft.txt").c_str()), 0);
  ASSERT_EQ(symlink("soft.txt", dir.Path("softer.txt").c_str()), 0);
  ASSERT_EQ(symlink("missing.txt", dir.Path("dangling.txt").c_str()), 0);
  const struct {
    const char* input;
    const char* output;
    int16_t same;
  } cases[] = {
      {"a.txt", "a.txt", 1},
      {"a.txt", "sub/../a.txt", 1},
      {"a.txt", "hard.txt", 1},
      {"soft.txt", "a.txt", 1},
      {"a.txt", "softer.txt", 1},
      {"a.txt", "b.txt", 0},  // the same bytes are not the same file
      {"a.txt", "missing.txt", 0},
      {"missing.txt", "missing.txt", 0},
      {"dangling.txt", "missing.txt", 0},
      {"a.txt", "", 0},
  };
  for (const auto& c : cases) {
    const InputFileIdentity input = NotedWhileOpen(dir.Path(c.input));
    const std::string output = c.output[0] == '\0' ? std::string() : dir.Path(c.output);
    EXPECT_EQ(NameReachesInputFile(input, output.c_str()), c.same) << c.input << " " << c.output;
  }
}

// The file that was read counts, not what its name leads to afterwards: a
// link re-pointed after the read leaves the file read recognised under its
// own name, and the link's new file is another file.
TEST(NameReachesInputFile, IsTheFileThatWasReadNotItsNameLookedUpAgain) {
  test::TempDir dir;
  test::WriteFileBytes(dir.Path("read.txt"), "a");
  test::WriteFileBytes(dir.Path("other.txt"), "b");
  ASSERT_EQ(symlink("read.txt", dir.Path("link.txt").c_str()), 0);
  const InputFileIdentity input = NotedWhileOpen(dir.Path("link.txt"));
  ASSERT_EQ(unlink(dir.Path("link.txt").c_str()), 0);
  ASSERT_EQ(symlink("other.txt", dir.Path("link.txt").c_str()), 0);
  EXPECT_EQ(NameReachesInputFile(input, dir.Path("read.txt").c_str()), 1);
  EXPECT_EQ(NameReachesInputFile(input, dir.Path("link.txt").c_str()), 0);
  // The file read keeps counting when its name was taken away meanwhile.
  ASSERT_EQ(rename(dir.Path("read.txt").c_str(), dir.Path("moved.txt").c_str()), 0);
  EXPECT_EQ(NameReachesInputFile(input, dir.Path("moved.txt").c_str()), 1);
}

// An inode number alone is not a file: the device counts too.
TEST(NameReachesInputFile, ComparesTheDeviceToo) {
  test::TempDir dir;
  test::WriteFileBytes(dir.Path("a.txt"), "a");
  InputFileIdentity input = NotedWhileOpen(dir.Path("a.txt"));
  ASSERT_EQ(NameReachesInputFile(input, dir.Path("a.txt").c_str()), 1);
  input.nDevice += 1;
  EXPECT_EQ(NameReachesInputFile(input, dir.Path("a.txt").c_str()), 0);
}

}  // namespace
}  // namespace tarvo
