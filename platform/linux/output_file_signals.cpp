#include "platform/linux/output_file_signals.h"

#include <signal.h>

#include "platform/linux/process_signals.h"

namespace tarvo {

void HoldSignals(OutputFile& file) {
  if (file.bSignalsHeld) return;
  sigset_t held;
  EndingSignals(held);
  if (sigprocmask(SIG_BLOCK, &held, &file.sSavedSignals) == 0) file.bSignalsHeld = 1;
}

void ReleaseSignals(OutputFile& file) {
  if (!file.bSignalsHeld) return;
  file.bSignalsHeld = 0;
  sigprocmask(SIG_SETMASK, &file.sSavedSignals, nullptr);
}

}  // namespace tarvo
