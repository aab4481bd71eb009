#include "platform/same_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

TEST(NamesSameFile, FollowsEveryLinkAndNothingElse) {
  test::TempDir dir;
  test::WriteFileBytes(dir.Path("a.txt"), "a");
  test::WriteFileBytes(dir.Path("b.txt"), "a");
  ASSERT_EQ(mkdir(dir.Path("sub").c_str(), 0755), 0);
  ASSERT_EQ(link(dir.Path("a.txt").c_str(), dir.Path("hard.txt").c_str()), 0);
  ASSERT_EQ(symlink("a.txt", dir.Path("soft.txt").c_str()), 0);
  ASSERT_EQ(symlink("soft.txt", dir.Path("softer.txt").c_str()), 0);
  ASSERT_EQ(symlink("missing.txt", dir.Path("dangling.txt").c_str()), 0);
  const struct {
    const char* first;
    const char* second;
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
    const std::string first = dir.Path(c.first);
    const std::string second = c.second[0] == '\0' ? std::string() : dir.Path(c.second);
    EXPECT_EQ(NamesSameFile(first.c_str(), second.c_str()), c.same) << c.first << " " << c.second;
  }
}

}  // namespace
}  // namespace tarvo
