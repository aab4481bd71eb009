// The lines the output file writes to standard error beside the run's result,
// the file's name escaped as the locale's character set needs.
#pragma once

namespace tarvo {

// A second has passed waiting for another program's lock on the file.
void SayWaitingForLock(const char* name);

// The name holds the whole new image, but a close after the name changed
// failed with error; the run succeeds.
void SayClosedLate(const char* name, int error);

}  // namespace tarvo
