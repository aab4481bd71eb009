// The signals that would end the run, held back while the output file's name
// is put in place or a file is written at the finish.
#pragma once

#include <signal.h>

namespace tarvo {

// The signal mask to give back, and whether the hold took effect.
struct SignalHold {
  sigset_t sSaved;
  bool bHeld;
};

// From here every signal that would end the run waits. One the run ignores
// is blocked too and still dropped when it comes; the release gives back the
// mask as it was, so one the run inherited blocked stays blocked.
SignalHold HoldSignals();

// The signal mask as it was before the hold.
void ReleaseSignals(const SignalHold& hold);

}  // namespace tarvo
