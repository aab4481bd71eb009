/*
 * Answers the host calls on Linux with signal setup and the desktop clipboard.
 */
#include "platform/host.h"

#include "platform/desktop_clipboard.h"
#include "platform/process_signals.h"

namespace tarvo {

void PrepareHostProcess() { IgnoreWriteFailureSignals(); }

SystemManager& HostSystemManager() { return DesktopClipboard(); }

}  // namespace tarvo
