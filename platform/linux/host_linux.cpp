/*
 * Binds the host hooks to Linux by forwarding to the signal and clipboard code.
 */
#include "platform/host.h"

#include "platform/linux/desktop_clipboard.h"
#include "platform/linux/process_signals.h"

namespace tarvo {

void PrepareHostProcess() { IgnoreWriteFailureSignals(); }

SystemManager& HostSystemManager() { return DesktopClipboard(); }

// Accepts any arguments, null and zero included, since neither is read.
void LendHostHeapRoom(void*, size_t) {}

}  // namespace tarvo
