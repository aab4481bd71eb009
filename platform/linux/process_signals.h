// Process-wide signal dispositions, set once at start, and the signals that
// end the run.
#pragma once

#include <signal.h>

namespace tarvo {

// A write to a pipe nobody reads, or past the file size limit, then fails
// with an error that the caller handles instead of ending the process.
void IgnoreWriteFailureSignals();

// Fills set with every signal whose default action ends the process and that
// can be blocked (SIGKILL cannot), the real-time signals included.
void EndingSignals(sigset_t& set);

// Fills set with the ending signals that would end the run now: those the run
// neither ignores (it was started to ignore them, as under nohup, or ignores
// them itself, as SIGPIPE and SIGXFSZ) nor already blocks. These are the ones
// to hold back while a step must not be cut short.
void EndingSignalsToHold(sigset_t& set);

}  // namespace tarvo
