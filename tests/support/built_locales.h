// Locales in character sets the system does not install, built for one test
// into a folder of its own; LOCPATH=Path() makes programs find them.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace tarvo::test {

class BuiltLocales {
 public:
  // Builds the locale name (as LC_ALL names it) from a source such as ja_JP
  // and a character map such as SHIFT_JIS; false when localedef cannot.
  bool Build(const std::string& name, const std::string& source, const std::string& charmap) {
    const std::string command = "localedef --no-warnings=ascii -i " + source + " -f " + charmap + " '" +
                                dir_.Path(name) + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // Exit status 1: built, with warnings.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1 &&
           std::system(("test -d '" + dir_.Path(name) + "'").c_str()) == 0;
  }
  const std::string& Path() const { return dir_.Path(); }

 private:
  TempDir dir_;
};

}  // namespace tarvo::test
