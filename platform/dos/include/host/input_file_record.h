// The input file on MS-DOS, known by its name: DOS resolves it to a true name
// when it is compared.
#pragma once

namespace tarvo {

struct InputFileIdentity {
  const char* pszName = nullptr;  // the caller's name, which outlives the run's settings
};

}  // namespace tarvo
