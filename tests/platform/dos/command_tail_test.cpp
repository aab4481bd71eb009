// The PSP command tail split as DOS C runtimes split it.
#include "platform/dos/command_tail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tarvo {
namespace {

// Splits a private copy of the tail. maxArguments must not exceed MaxTailArguments, the size of
// the pointer array below.
std::vector<std::string> Split(std::string tail, int16_t maxArguments = MaxTailArguments) {
  std::vector<char> bytes(tail.begin(), tail.end());
  bytes.push_back('#');  // the byte past the tail, which the split may use for a zero
  char* arguments[MaxTailArguments];
  // The length passed leaves out the extra '#' byte, so that byte must not turn up in an argument.
  const int16_t count = SplitCommandTail(bytes.data(), static_cast<int16_t>(tail.size()), arguments, maxArguments);
  std::vector<std::string> out;
  // Copied into strings while bytes still lives, since the pointers may lead into it.
  for (int16_t i = 0; i < count; ++i) out.emplace_back(arguments[i]);
  return out;
}

struct TailCase {
  const char* name;
  std::string tail;
  std::vector<std::string> arguments;
};

class CommandTailSplit : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTailSplit, GivesTheArguments) { EXPECT_EQ(Split(GetParam().tail), GetParam().arguments); }

// Quotes only switch grouping on and off, so x"y z""w" is the single argument xy zw. The lambda
// makes the case name part of the test's name, so each name must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Tails, CommandTailSplit,
    ::testing::Values(
        TailCase{"TwoOptions", " /ITabc /OFqr.bmp\r", {"/ITabc", "/OFqr.bmp"}},
        TailCase{"Empty", "", {}},
        TailCase{"OnlyCarriageReturn", "\r", {}},
        TailCase{"OnlySpacesAndTabs", "  \t \t", {}},
        TailCase{"TabsSeparate", "a\tb", {"a", "b"}},
        TailCase{"RunsOfSpacesSeparateOnce", "a    b  ", {"a", "b"}},
        TailCase{"QuotesGroupAndAreDropped", " /IT\"a b\"c", {"/ITa bc"}},
        TailCase{"QuotesInsideAnArgument", " x\"y z\"\"w\" v", {"xy zw", "v"}},
        TailCase{"EmptyQuotesAreAnEmptyArgument", " \"\" a", {"", "a"}},
        TailCase{"UnclosedQuoteRunsToTheEnd", " \"a b", {"a b"}},
        TailCase{"CarriageReturnEndsTheTail", "a\rb c", {"a"}},
        TailCase{"CarriageReturnInsideQuotesEndsToo", "\"a\rb\"", {"a"}},
        TailCase{"ShiftJisBytesUnchanged", " /IT\x82\xa0\x82\xa2", {"/IT\x82\xa0\x82\xa2"}}),
    [](const ::testing::TestParamInfo<TailCase>& test_info) { return std::string(test_info.param.name); });

TEST(CommandTailSplitTest, ReadsNoFurtherThanTheLength) {
  std::vector<char> bytes = {'a', 'b', ' ', 'c', 'd', 0};
  char* arguments[4];
  // A length of 2 covers just ab. The space after it may take the closing zero, but the c at index
  // 3 must stay.
  ASSERT_EQ(SplitCommandTail(bytes.data(), 2, arguments, 4), 1);
  EXPECT_STREQ(arguments[0], "ab");
  EXPECT_EQ(bytes[3], 'c');
}

TEST(CommandTailSplitTest, StopsAtTheMostArguments) {
  // The arguments past the limit are dropped, not joined to the last one kept.
  EXPECT_EQ(Split("a b c d", 2), (std::vector<std::string>{"a", "b"}));
}

// The longest tail, 127 bytes, holds at most 64 arguments of one letter.
TEST(CommandTailSplitTest, TheLongestTailFitsTheArgumentVector) {
  std::string tail;
  for (int i = 0; i < 64; ++i) tail += (i == 0 ? "a" : " a");
  // 64 letters and the 63 spaces between them make the 127 bytes.
  ASSERT_EQ(tail.size(), 127u);
  EXPECT_EQ(Split(tail).size(), 64u);
}

}  // namespace
}  // namespace tarvo
