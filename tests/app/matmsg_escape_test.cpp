#include "app/matmsg_escape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo {
namespace {

// The body escaped in one piece, and its counted length.
std::string Escaped(const std::string& body) {
  BodyEscape state;
  state.bActive = true;
  std::vector<char> out(2 * body.size() + 1);
  const size_t length = EscapeBody(state, body.data(), body.size(), out.data());
  EXPECT_EQ(EscapedLength(BodyEscape{true, false}, body.data(), body.size()), length) << body;
  return std::string(out.data(), length);
}

// The first and last lead bytes of both ranges are checked before 5Ch, and
// the bytes just outside them, so a range off by one at either end fails.
TEST(MatmsgEscape, EscapesBackslashAndSemicolonButNeverASecondByte) {
  const struct {
    const char* name;
    std::string body;
    std::string stored;
  } cases[] = {
      {"Semicolon", "a;b", "a\\;b"},
      {"Backslash", "a\\b", "a\\\\b"},
      {"OtherBytesStay", "TO:x,y", "TO:x,y"},
      {"Lead81Then5C", "\x81\x5C", "\x81\x5C"},  // ― (horizontal bar)
      {"Byte80Then5C", "\x80\x5C", "\x80\\\x5C"},
      {"Lead9FThen5C", "\x9F\x5C", "\x9F\x5C"},
      {"ByteA0Then5C", "\xA0\x5C", "\xA0\\\x5C"},
      {"LeadE0Then5C", "\xE0\x5C", "\xE0\x5C"},
      {"ByteDFThen5C", "\xDF\x5C", "\xDF\\\x5C"},
      {"LeadFCThen5C", "\xFC\x5C", "\xFC\x5C"},
      {"ByteFDThen5C", "\xFD\x5C", "\xFD\\\x5C"},
      {"KanjiWithSecondByte5C", "\x95\x5C;", "\x95\x5C\\;"},  // 表;
      // FCh after a lead is that character's second byte, not a new lead.
      {"FCAsSecondByte", "\x81\xFC\x5C", "\x81\xFC\\\x5C"},
      // A lead byte after a lead is likewise a second byte.
      {"LeadAsSecondByte", "\x81\x81\\", "\x81\x81\\\\"},
      // ';' is below the second bytes, so a lead before it hides nothing.
      {"SemicolonAfterALead", "\x81;", "\x81\\;"},
      {"LoneLeadAtTheEnd", "a\x81", "a\x81"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Escaped(c.body), c.stored) << c.name;
  }
}

// A body read in pieces: a lead byte that ends one piece takes the first byte
// of the next as its second byte.
TEST(MatmsgEscape, ALeadByteCarriesToTheNextPiece) {
  BodyEscape state{true, false};
  char out[4] = {};
  EXPECT_EQ(EscapeBody(state, "\x95", 1, out), 1u);
  EXPECT_TRUE(state.bAfterLead);
  EXPECT_EQ(EscapedLength(state, "\x5C", 1), 1u);
  EXPECT_TRUE(state.bAfterLead);  // counting leaves the state as it was
  EXPECT_EQ(EscapeBody(state, "\x5C;", 2, out), 3u);
  EXPECT_EQ(std::string(out, 3), "\x5C\\;");
}

TEST(MatmsgEscape, AnInactiveEscapeCopiesTheBody) {
  BodyEscape state;
  char out[8] = {};
  EXPECT_EQ(EscapeBody(state, "a;\\\x81", 4, out), 4u);
  EXPECT_EQ(std::string(out, 4), "a;\\\x81");
  EXPECT_EQ(EscapedLength(state, ";;;", 3), 3u);
}

}  // namespace
}  // namespace tarvo
