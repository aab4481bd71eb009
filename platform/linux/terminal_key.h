// The one-key wait on the controlling terminal.
#pragma once

namespace tarvo {

// Waits for one key on the controlling terminal (/dev/tty, whatever standard
// input is) without echo and discards it, the whole escape sequence of an
// arrow or function key included; a hang-up counts as the key. Without a
// controlling terminal it returns at once.
//
// The terminal gets its settings back on every way out: after the key, on
// any signal that ends the run (which then ends it as it would have) and
// whenever the run is stopped; when the run continues in the foreground the
// key mode is set again. Signals the run was started to ignore stay ignored.
void WaitForTerminalKey();

}  // namespace tarvo
