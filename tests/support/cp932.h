// The code-page-932 bytes of a UTF-8 text, as iconv makes them: the bytes a
// Japanese text of the program's own is printed as.
#pragma once

#include <iconv.h>

#include <gtest/gtest.h>

#include <string>

namespace tarvo::test {

inline std::string ToCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = utf8;
  std::string out(in.size() * 2 + 8, '\0');
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t converted = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  EXPECT_NE(converted, static_cast<size_t>(-1)) << utf8;
  EXPECT_EQ(inLeft, 0u) << utf8;
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace tarvo::test
