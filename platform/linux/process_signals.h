// Process-wide signal dispositions, set once at start.
#pragma once

namespace tarvo {

// A write to a pipe nobody reads, or past the file size limit, then fails
// with an error that the caller handles instead of ending the process.
void IgnoreWriteFailureSignals();

}  // namespace tarvo
