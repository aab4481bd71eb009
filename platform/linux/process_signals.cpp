#include "platform/linux/process_signals.h"

#include <csignal>

namespace tarvo {

void IgnoreWriteFailureSignals() {
  std::signal(SIGPIPE, SIG_IGN);  // the write fails with EPIPE
  std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG
}

}  // namespace tarvo
