#include "platform/user_language.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/linux/text_encoding.h"
#include "platform/linux/user_language_internal.h"

namespace tarvo {
namespace {

bool IsSet(const char* value) { return value != nullptr && value[0] != '\0'; }

bool IsCLocale(const char* name, size_t length) {
  return (length == 1 && name[0] == 'C') || (length == 5 && std::strncmp(name, "POSIX", 5) == 0);
}

// The length of the language part of a locale name of the given length.
size_t LanguageLength(const char* name, size_t length) {
  size_t i = 0;
  while (i < length && name[i] != '_' && name[i] != '.' && name[i] != '@') ++i;
  return i;
}

bool NamesLanguage(const char* name, size_t length, const char* code) {
  const size_t codeLength = std::strlen(code);
  return LanguageLength(name, length) == codeLength && std::strncmp(name, code, codeLength) == 0;
}

// Whether a locale name chooses: C (the untranslated English), Japanese and
// English do, and set chosen; any other language has no messages here and
// does not.
bool ChoiceOf(const char* name, size_t length, UserLanguage& chosen) {
  if (NamesLanguage(name, length, "ja")) {
    chosen = UserLanguage::Japanese;
    return true;
  }
  if (IsCLocale(name, length) || NamesLanguage(name, length, "en")) {
    chosen = UserLanguage::English;
    return true;
  }
  return false;
}

UserLanguage FirstChoiceInList(const char* list) {
  const char* entry = list;
  for (;;) {
    const char* end = std::strchr(entry, ':');
    const size_t length = end != nullptr ? static_cast<size_t>(end - entry) : std::strlen(entry);
    UserLanguage chosen = UserLanguage::English;
    if (ChoiceOf(entry, length, chosen)) return chosen;
    if (end == nullptr) return UserLanguage::English;
    entry = end + 1;
  }
}

bool ShowsJapanese(CharacterSet charset) { return charset == CharacterSet::Utf8 || charset == CharacterSet::ShiftJis; }

}  // namespace

UserLanguage LanguageOfLocale(const LocaleVariables& variables) {
  const char* locale = IsSet(variables.lcAll)        ? variables.lcAll
                       : IsSet(variables.lcMessages) ? variables.lcMessages
                       : IsSet(variables.lang)       ? variables.lang
                                                     : "C";
  const size_t localeLength = std::strlen(locale);
  if (IsCLocale(locale, localeLength)) return UserLanguage::English;
  if (IsSet(variables.language)) return FirstChoiceInList(variables.language);
  UserLanguage chosen = UserLanguage::English;
  ChoiceOf(locale, localeLength, chosen);
  return chosen;
}

UserLanguage HostUserLanguage() {
  const LocaleVariables variables{std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                  std::getenv("LANG")};
  const UserLanguage chosen = LanguageOfLocale(variables);
  // A pipe or a file takes the code-page-932 bytes as they are; a terminal
  // whose character set cannot show Japanese reads English.
  if (chosen == UserLanguage::Japanese && isatty(STDOUT_FILENO) == 1 && !ShowsJapanese(LocaleCharacterSet())) {
    return UserLanguage::English;
  }
  return chosen;
}

}  // namespace tarvo
