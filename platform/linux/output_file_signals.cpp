/*
 * Blocks a set of signals and later restores the mask saved then.
 */
#include "platform/linux/output_file_signals.h"

#include "platform/linux/process_signals.h"

namespace tarvo {

SignalHold HoldSignals() {
  SignalHold hold{};
  sigset_t held;
  EndingSignals(held);
  hold.bHeld = sigprocmask(SIG_BLOCK, &held, &hold.sSaved) == 0;
  return hold;
}

void ReleaseSignals(const SignalHold& hold) {
  // After a failed block sSaved holds no saved mask.
  if (hold.bHeld) sigprocmask(SIG_SETMASK, &hold.sSaved, nullptr);
}

}  // namespace tarvo
