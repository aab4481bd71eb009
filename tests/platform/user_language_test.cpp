/*
 * Checks the choice between Japanese and English where Japanese is the answer to anything unclear:
 * no variable set, the C and POSIX locales, or a language that is neither of the two. English has
 * to be named by a variable that counts. The table tests LanguageOfLocale on given values, and the
 * last test takes HostUserLanguage through the real environment.
 */
#include "platform/user_language.h"

#include <gtest/gtest.h>

#include "platform/linux/user_language_internal.h"
#include "tests/support/scoped_environment.h"

namespace tarvo {
namespace {

constexpr UserLanguage Ja = UserLanguage::Japanese;
constexpr UserLanguage En = UserLanguage::English;

struct LanguageCase {
  const char* name;
  // The cases treat an empty string like a null pointer, as a variable that is not set.
  LocaleVariables variables;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
  UserLanguage language;
};

TEST(LanguageOfLocale, FollowsTheGettextOrder) {
  // A language code must match in lower case and as a whole: "en", "en_US.UTF-8" and "en@quot" are
  // English, while "eng_XX" and "EN_US" are not. Once LANGUAGE counts, its list alone decides:
  // "fr:de" gives Japanese even with LANG at en_US.UTF-8, and in "fr:C:en" the C entry stops the
  // search before en.
  const LanguageCase cases[] = {
      {"NothingSet", {nullptr, nullptr, nullptr, nullptr}, Ja},
      {"AllEmpty", {"", "", "", ""}, Ja},
      {"LangEnglish", {nullptr, nullptr, nullptr, "en_US.UTF-8"}, En},
      {"LangEnglishAlone", {nullptr, nullptr, nullptr, "en"}, En},
      {"LangEnglishWithModifier", {nullptr, nullptr, nullptr, "en@quot"}, En},
      {"LangJapanese", {nullptr, nullptr, nullptr, "ja_JP.UTF-8"}, Ja},
      {"LangShiftJis", {nullptr, nullptr, nullptr, "ja_JP.SJIS"}, Ja},
      {"LangC", {nullptr, nullptr, nullptr, "C"}, Ja},
      {"LangPosix", {nullptr, nullptr, nullptr, "POSIX"}, Ja},
      {"LangCUtf8", {nullptr, nullptr, nullptr, "C.UTF-8"}, Ja},
      {"LangOtherLanguage", {nullptr, nullptr, nullptr, "de_DE.UTF-8"}, Ja},
      {"LangEnglishLookalike", {nullptr, nullptr, nullptr, "eng_XX"}, Ja},
      {"LangUpperCase", {nullptr, nullptr, nullptr, "EN_US"}, Ja},
      {"MessagesOverLang", {nullptr, nullptr, "en_GB.UTF-8", "ja_JP.UTF-8"}, En},
      {"AllOverMessages", {nullptr, "ja_JP.UTF-8", "en_GB.UTF-8", "en_US.UTF-8"}, Ja},
      {"AllEnglish", {nullptr, "en_US.UTF-8", nullptr, "ja_JP.UTF-8"}, En},
      {"EmptyAllIsUnset", {nullptr, "", "en_US.UTF-8", "C"}, En},
      {"LanguageOverTheLocale", {"en", nullptr, nullptr, "ja_JP.UTF-8"}, En},
      {"LanguageJapaneseOverEnglish", {"ja", nullptr, nullptr, "en_US.UTF-8"}, Ja},
      {"LanguageIgnoredInC", {"en", nullptr, nullptr, "C"}, Ja},
      {"LanguageIgnoredInPosix", {"en_US", "POSIX", nullptr, "en_US.UTF-8"}, Ja},
      {"LanguageIgnoredWithNoLocale", {"en", nullptr, nullptr, nullptr}, Ja},
      {"LanguageCountsInCUtf8", {"en", nullptr, nullptr, "C.UTF-8"}, En},
      {"LanguageFirstKnownEntry", {"fr:de_DE:en_GB:ja", nullptr, nullptr, "de_DE.UTF-8"}, En},
      {"LanguageJapaneseFirst", {"fr:ja_JP:en", nullptr, nullptr, "en_US.UTF-8"}, Ja},
      {"LanguageCEntryEndsTheList", {"fr:C:en", nullptr, nullptr, "de_DE.UTF-8"}, Ja},
      {"LanguageWithoutKnownEntryIsOwn", {"fr:de", nullptr, nullptr, "en_US.UTF-8"}, Ja},
      {"LanguageEmptyEntries", {"::en:", nullptr, nullptr, "de_DE"}, En},
      {"LanguageEmptyIsUnset", {"", nullptr, nullptr, "en_US.UTF-8"}, En},
  };
  // The row's name goes into the message, since the line number is the same for the whole table.
  for (const LanguageCase& c : cases) EXPECT_EQ(LanguageOfLocale(c.variables), c.language) << c.name;
}

TEST(HostUserLanguage, ReadsTheEnvironment) {
  test::ScopedEnvironment environment;
  // Whatever the machine has set here would take precedence over LANG and spoil the first result.
  environment.Clear("LC_ALL");
  environment.Clear("LC_MESSAGES");
  environment.Clear("LANGUAGE");
  environment.Set("LANG", "en_US.UTF-8");
  EXPECT_EQ(HostUserLanguage(), En);
  // From here on each variable set outranks the earlier ones, which stay in place, so the answer
  // has to change at every step.
  environment.Set("LC_MESSAGES", "ja_JP.UTF-8");
  EXPECT_EQ(HostUserLanguage(), Ja);
  environment.Set("LANGUAGE", "en");
  EXPECT_EQ(HostUserLanguage(), En);
  // LANGUAGE is still "en", but the C locale makes it ineffective and the default remains.
  environment.Set("LC_ALL", "C");
  EXPECT_EQ(HostUserLanguage(), Ja);
}

}  // namespace
}  // namespace tarvo
