// Files of expected bytes checked in beside the tests: a test compares what
// the code makes with them, and with TARVO_REGENERATE_EXPECTED=1 in the
// environment writes them anew instead (after a deliberate change of the
// output; the diff then shows what changed).
#pragma once

#include <string>

namespace tarvo::test {

// Compares bytes with the file at path, or writes them there when the
// switch is set; empty when they agree (or were written), else what differs.
std::string CompareWithExpectedFile(const std::string& path, const std::string& bytes);

}  // namespace tarvo::test
