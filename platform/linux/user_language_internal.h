// The language choice over given variable values, for its tests.
#pragma once

#include "platform/user_language.h"

namespace tarvo {

// The values of the locale variables; null or empty for one that is not set.
struct LocaleVariables {
  const char* language;    // LANGUAGE: a colon-separated list of preferences
  const char* lcAll;       // LC_ALL
  const char* lcMessages;  // LC_MESSAGES
  const char* lang;        // LANG
};

// The message locale is the first of LC_ALL, LC_MESSAGES and LANG that is
// set, else C. The C and POSIX locales are ASCII, where bytes from 80h are
// no text: their messages are the untranslated English. Otherwise LANGUAGE,
// when set, decides alone: its first entry that names Japanese or English
// wins, and an entry C or POSIX means English; with no such entry the
// messages are English. Without LANGUAGE the message locale's language
// decides: Japanese for Japanese, English for any other. A language is the
// part of a name before '_', '.' or '@' ("en_GB.UTF-8" is "en").
UserLanguage LanguageOfLocale(const LocaleVariables& variables);

}  // namespace tarvo
