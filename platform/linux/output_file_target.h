// What a name of the output file leads to, looked up as it is now.
#pragma once

#include "host/output_file_record.h"

namespace tarvo {

// Follows the name's chain of symbolic links and opens what its kind needs:
// a copy of a held descriptor (Descriptor), the opened name (Stream), the
// directory of the missing name or of the chain's missing end (Missing,
// LinkToMissing), the old file and, for a SoleName, its directory (sOld its
// status). A name of a descriptor met anywhere on the chain is taken as that
// name given directly. False with errno when the name cannot be the output
// (a closed descriptor, a read-only file, a loop); nothing is made.
bool LookUpTarget(OutputFile& file, TargetKind& kind);

// True while the name in the directory is still the old file.
bool NameIsTheFile(const OutputFile& file);

}  // namespace tarvo
