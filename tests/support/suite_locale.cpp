// Every test program starts in a Japanese message locale, whatever the shell
// that runs the suite has set: the specified code-page-932 texts are the
// program's messages there. A test that wants another language sets it (a
// ScopedEnvironment, or the environment of a terminal session).
#include <stdlib.h>

#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

class JapaneseMessageLocale : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
    setenv("LANG", "ja_JP.UTF-8", 1);
  }
};

const ::testing::Environment* const Registered = ::testing::AddGlobalTestEnvironment(new JapaneseMessageLocale);

}  // namespace
}  // namespace tarvo::test
