// The DOS runtime's bounded formatter against the C library's snprintf.
#include "platform/dos/bounded_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace tarvo {
namespace {

// The text one call stored and the length it returned, which is larger than the text when the
// buffer cut it.
struct Formatted {
  std::string text;
  int length;
};

Formatted Bounded(size_t capacity, const char* format, ...) {
  // The fill lies past the capacity too, so a byte written there is seen, and &out[0] is valid
  // even for capacity 0.
  std::string out(capacity + 4, '#');
  va_list args;
  va_start(args, format);
  const int length = FormatBounded(&out[0], capacity, format, args);
  va_end(args);
  // What it stored: up to the zero byte it must have written, or nothing for capacity 0.
  const size_t end = capacity == 0 ? 0 : out.find('\0');
  // The fill holds no zero byte, so a missing terminator gives npos and fails here.
  EXPECT_NE(end, std::string::npos);
  EXPECT_EQ(out[capacity], '#') << "wrote past the buffer";
  return {out.substr(0, end), length};
}

Formatted Host(size_t capacity, const char* format, ...) {
  // The extra byte keeps the buffer non-empty for capacity 0, where vsnprintf stores nothing but
  // still returns the full length.
  std::string out(capacity + 1, '\0');
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(&out[0], capacity, format, args);
  va_end(args);
  return {out.substr(0, capacity == 0 ? 0 : out.find('\0')), length};
}

// Both formatters get the same argument expressions, which are therefore evaluated twice and must
// have no side effects.
#define EXPECT_LIKE_SNPRINTF(capacity, ...)                 \
  do {                                                      \
    const Formatted b = Bounded(capacity, __VA_ARGS__);     \
    const Formatted h = Host(capacity, __VA_ARGS__);        \
    EXPECT_EQ(b.text, h.text) << #__VA_ARGS__;              \
    EXPECT_EQ(b.length, h.length) << #__VA_ARGS__;          \
  } while (0)

TEST(FormatBoundedTest, TheProgramsConversionsAsSnprintfGivesThem) {
  EXPECT_LIKE_SNPRINTF(64, "main 01a %s \n", "(null)");
  EXPECT_LIKE_SNPRINTF(64, "DecodeCommandlineText %d %s\n", 26, "MATMSG:TO:;SUB:;BODY:abc;;");
  EXPECT_LIKE_SNPRINTF(64, "B/S%d", 6);
  for (int v : {0, 1, -1, 9, 10, 32767, -32768, 65536, INT_MAX, INT_MIN}) EXPECT_LIKE_SNPRINTF(64, "[%d]", v);
  EXPECT_LIKE_SNPRINTF(64, "%i %u %x %X", -7, 4000000000u, 0xBEEFu, 0xBEEFu);
  EXPECT_LIKE_SNPRINTF(64, "%ld %lu %lx", -123456L, 123456UL, 0xABCDUL);
  EXPECT_LIKE_SNPRINTF(64, "%c%c%%", 'o', 'k');
}

TEST(FormatBoundedTest, FlagsWidthAndPrecision) {
  // The sign counts toward the width: -42 under %05d gives -0042.
  EXPECT_LIKE_SNPRINTF(64, "[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42);
  // Precision cuts before width pads: %-6.2s turns abcdef into ab and four spaces.
  EXPECT_LIKE_SNPRINTF(64, "[%8s][%-8s][%.3s][%-6.2s]", "abc", "abc", "abcdef", "abcdef");
  EXPECT_LIKE_SNPRINTF(64, "[%3c][%-3c]", 'x', 'y');
  EXPECT_LIKE_SNPRINTF(64, "[%1d][%0d]", 12345, 7);
}

TEST(FormatBoundedTest, ANullTextPrintsNull) {
  const char* none = nullptr;
  // The expected text is written out, since a null for %s is undefined in the C library's
  // formatter.
  EXPECT_EQ(Bounded(64, "[%s]", none).text, "[(null)]");
}

// Nothing past capacity - 1 bytes and the zero byte; the result is the whole length.
TEST(FormatBoundedTest, NeverWritesPastTheBuffer) {
  for (size_t capacity : {size_t{0}, size_t{1}, size_t{2}, size_t{5}, size_t{11}, size_t{12}, size_t{40}}) {
    SCOPED_TRACE(capacity);
    // The whole text, abcdef--1234-xyz, has 16 characters. Capacity 5 stores abcd and still
    // returns 16; capacities 11 and 12 cut inside the number.
    EXPECT_LIKE_SNPRINTF(capacity, "%s-%d-%s", "abcdef", -1234, "xyz");
  }
}

TEST(FormatBoundedTest, AnUnknownConversionIsCopiedAsItStands) {
  EXPECT_EQ(Bounded(64, "a%qb").text, "a%qb");
  EXPECT_EQ(Bounded(64, "ends with %").text, "ends with %");
  EXPECT_EQ(Bounded(64, "%5q").text, "%5q");
}

}  // namespace
}  // namespace tarvo
