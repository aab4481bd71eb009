/*
 * Checks how a path given as text maps to a descriptor number, without opening anything itself: a
 * table pairs each name with its expected result, and one parameterized test body compares them by
 * exact equality.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>

#include "platform/linux/output_file_names.h"
#include "platform/linux/output_file_names_internal.h"

namespace tarvo {
namespace {

struct NameCase {
  const char* name;
  // NoDescriptor where the name must be treated as an ordinary path.
  int descriptor;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase; without it a failure would show the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class DescriptorOfNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DescriptorOfNameTest, ReadsTheDescriptorANameStandsFor) {
  EXPECT_EQ(DescriptorOfName(GetParam().name), GetParam().descriptor);
}

// Leading zeros are accepted, so "03" gives 3, but a sign is not. 2147483647 still fits an int and
// 2147483648 is one too many; the twenty-digit number exceeds even 64 bits, which exposes a parser
// that wraps.
INSTANTIATE_TEST_SUITE_P(
    Names, DescriptorOfNameTest,
    ::testing::Values(NameCase{"/dev/stdin", 0}, NameCase{"/dev/stdout", 1}, NameCase{"/dev/stderr", 2},
                      NameCase{"/dev/fd/3", 3}, NameCase{"/dev/fd/03", 3}, NameCase{"/proc/self/fd/12", 12},
                      NameCase{"/dev/fd/2147483647", INT_MAX},
                      // Only the whole name counts: a longer or shorter one is a file like any other.
                      NameCase{"/dev/stdoutX", NoDescriptor}, NameCase{"/dev/stdout/", NoDescriptor},
                      NameCase{"/dev/std", NoDescriptor}, NameCase{"/dev/fd/", NoDescriptor},
                      NameCase{"/dev/fd/3a", NoDescriptor}, NameCase{"/dev/fd/-1", NoDescriptor},
                      NameCase{"/dev/fd/+3", NoDescriptor}, NameCase{"/dev/fd/2147483648", NoDescriptor},
                      NameCase{"/dev/fd/99999999999999999999", NoDescriptor},
                      NameCase{"/proc/self/fd/", NoDescriptor}, NameCase{"/proc/1/fd/3", NoDescriptor},
                      // Relative names and names directly under the root are never descriptors.
                      NameCase{"dev/stdout", NoDescriptor}, NameCase{"./dev/fd/3", NoDescriptor},
                      NameCase{"/stdout", NoDescriptor}, NameCase{"/", NoDescriptor}, NameCase{"", NoDescriptor}));

}  // namespace
}  // namespace tarvo
