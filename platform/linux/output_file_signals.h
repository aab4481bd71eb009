// The signals that would end the run, held back while the output file's name
// is put in place or the old file is written.
#pragma once

#include "host/output_file_record.h"

namespace tarvo {

// From here every signal that would end the run waits. One the run ignores
// may be blocked too: it is still dropped when it comes. Holding twice holds
// once.
void HoldSignals(OutputFile& file);

// The signal mask as it was before HoldSignals.
void ReleaseSignals(OutputFile& file);

}  // namespace tarvo
