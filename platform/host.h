// What the run takes from the machine it runs on beyond the console, the
// screen memory and its view: the same calls on every machine.
#pragma once

#include <cstddef>

#include "platform/system_manager.h"

namespace tarvo {

// Sets up the process once before the run: on Linux a failed write then fails
// instead of ending the run (SIGPIPE, SIGXFSZ ignored); on MS-DOS nothing.
void PrepareHostProcess();

// The clipboard service of this machine: the desktop clipboard on Linux, the
// HP 200LX System Manager on MS-DOS where its interrupt vector is set.
SystemManager& HostSystemManager();

// Lends this machine's heap a room of the run's storage for one block the
// heap cannot take itself: on MS-DOS, whose heap is small, a long source
// text. The lender may overwrite the room once the block's bytes are read no
// more; the block's free touches nothing in it. On Linux the heap needs no
// room, and nothing happens.
void LendHostHeapRoom(void* room, size_t bytes);

}  // namespace tarvo
