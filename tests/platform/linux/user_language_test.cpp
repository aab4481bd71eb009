/*
 * Pins how the user's language follows from the four gettext variables, with English as the answer
 * unless Japanese is named by a variable that counts. The table passes complete sets of values to
 * LanguageOfLocale and leaves the process environment alone. The second test changes the real
 * variables one after another and asks HostUserLanguage after each change.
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
  // A null pointer stands for an unset variable; the cases expect an empty string to mean the
  // same.
  LocaleVariables variables;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
  UserLanguage language;
};

TEST(LanguageOfLocale, FollowsTheGettextOrder) {
  // The first non-empty value of LC_ALL, LC_MESSAGES and LANG is the locale. LANGUAGE outranks it,
  // except when there is no locale or it is C or POSIX; C.UTF-8 does not count as C. In
  // "fr:de_DE:en_GB:ja" the first two entries are passed over and en_GB decides before ja is
  // reached. A list with no known entry gives English and does not fall back to a Japanese locale.
  const LanguageCase cases[] = {
      {"NothingSet", {nullptr, nullptr, nullptr, nullptr}, En},
      {"AllEmpty", {"", "", "", ""}, En},
      {"LangEnglish", {nullptr, nullptr, nullptr, "en_US.UTF-8"}, En},
      {"LangEnglishAlone", {nullptr, nullptr, nullptr, "en"}, En},
      {"LangEnglishWithModifier", {nullptr, nullptr, nullptr, "en@quot"}, En},
      {"LangJapanese", {nullptr, nullptr, nullptr, "ja_JP.UTF-8"}, Ja},
      {"LangJapaneseAlone", {nullptr, nullptr, nullptr, "ja"}, Ja},
      {"LangShiftJis", {nullptr, nullptr, nullptr, "ja_JP.SJIS"}, Ja},
      {"LangC", {nullptr, nullptr, nullptr, "C"}, En},
      {"LangPosix", {nullptr, nullptr, nullptr, "POSIX"}, En},
      {"LangCUtf8", {nullptr, nullptr, nullptr, "C.UTF-8"}, En},
      {"LangOtherLanguage", {nullptr, nullptr, nullptr, "de_DE.UTF-8"}, En},
      {"LangJapaneseLookalike", {nullptr, nullptr, nullptr, "jav_ID"}, En},
      {"LangUpperCase", {nullptr, nullptr, nullptr, "JA_JP"}, En},
      {"MessagesOverLang", {nullptr, nullptr, "en_GB.UTF-8", "ja_JP.UTF-8"}, En},
      {"AllOverMessages", {nullptr, "ja_JP.UTF-8", "en_GB.UTF-8", "en_US.UTF-8"}, Ja},
      {"AllEnglish", {nullptr, "en_US.UTF-8", nullptr, "ja_JP.UTF-8"}, En},
      {"EmptyAllIsUnset", {nullptr, "", "ja_JP.UTF-8", "C"}, Ja},
      {"LanguageOverTheLocale", {"en", nullptr, nullptr, "ja_JP.UTF-8"}, En},
      {"LanguageJapaneseOverEnglish", {"ja", nullptr, nullptr, "en_US.UTF-8"}, Ja},
      {"LanguageIgnoredInC", {"ja", nullptr, nullptr, "C"}, En},
      {"LanguageIgnoredInPosix", {"ja_JP", "POSIX", nullptr, "ja_JP.UTF-8"}, En},
      {"LanguageIgnoredWithNoLocale", {"ja", nullptr, nullptr, nullptr}, En},
      {"LanguageCountsInCUtf8", {"ja", nullptr, nullptr, "C.UTF-8"}, Ja},
      {"LanguageFirstKnownEntry", {"fr:de_DE:en_GB:ja", nullptr, nullptr, "de_DE.UTF-8"}, En},
      {"LanguageJapaneseFirst", {"fr:ja_JP:en", nullptr, nullptr, "en_US.UTF-8"}, Ja},
      {"LanguageCEntryEndsTheList", {"fr:C:ja", nullptr, nullptr, "ja_JP.UTF-8"}, En},
      {"LanguageWithoutKnownEntryIsEnglish", {"fr:de", nullptr, nullptr, "ja_JP.UTF-8"}, En},
      {"LanguageEmptyEntries", {"::ja:", nullptr, nullptr, "de_DE"}, Ja},
      {"LanguageEmptyIsUnset", {"", nullptr, nullptr, "ja_JP.UTF-8"}, Ja},
  };
  for (const LanguageCase& c : cases) EXPECT_EQ(LanguageOfLocale(c.variables), c.language) << c.name;
}

TEST(HostUserLanguage, ReadsTheEnvironment) {
  test::ScopedEnvironment environment;
  // These three outrank LANG, so a value inherited from the machine running the test would decide
  // the first check.
  environment.Clear("LC_ALL");
  environment.Clear("LC_MESSAGES");
  environment.Clear("LANGUAGE");
  environment.Set("LANG", "en_US.UTF-8");
  EXPECT_EQ(HostUserLanguage(), En);
  // Nothing is cleared between the steps, so each new variable has to win over those set before
  // it. A result remembered from the first call would fail here.
  environment.Set("LC_MESSAGES", "ja_JP.UTF-8");
  EXPECT_EQ(HostUserLanguage(), Ja);
  environment.Set("LANGUAGE", "en");
  EXPECT_EQ(HostUserLanguage(), En);
  environment.Set("LANGUAGE", "ja");
  EXPECT_EQ(HostUserLanguage(), Ja);
  // LANGUAGE and LC_MESSAGES still say Japanese, so English can only come from LC_ALL, which makes
  // the locale C and thereby switches LANGUAGE off.
  environment.Set("LC_ALL", "C");
  EXPECT_EQ(HostUserLanguage(), En);
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"}) environment.Clear(name);
  EXPECT_EQ(HostUserLanguage(), En);
}

}  // namespace
}  // namespace tarvo
