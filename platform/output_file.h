// The output file: the image reaches the name whole or not at all, and a file
// of that name is kept as it was after a failure wherever the machine allows.
// How each machine does it is told beside its record (host/output_file_record.h).
#pragma once

#include <cstddef>
#include <cstdint>

// The record OutputFile, as this machine writes a file.
#include "host/output_file_record.h"

namespace tarvo {

// Opens the output for binary writing; the name must outlive the record.
// imageBytes is the length of the image to come where the writer knows it
// in advance, else 0: a machine that must choose before the first write how
// an old file is replaced (MS-DOS) uses it. Returns the handle, or -1 when
// nothing can be opened (nothing on the disk changed).
int16_t CreateOutputFile(OutputFile& file, const char* name, uint32_t imageBytes = 0);

// Writes the bytes; returns how many reached the file (fewer after a failure).
uint16_t WriteOutputFile(int16_t handle, const uint8_t* data, uint16_t count);

// Closes the handle of a failed write, keeping that failure's reason.
void CloseOutputFile(int16_t handle);

// After the last write: puts the image in place (links it in, renames it
// over the old file, or copies it into the old file) and closes everything.
// 1 on success; 0 after a failure, with no new name left and the old file as
// it was whenever the system reports the failure in advance (no room, a
// quota, a file size limit).
int16_t FinishOutputFile(OutputFile& file);

// After a failed write, whose handle is closed already: lets everything else
// go. Nothing named was made yet, and the old file has not been touched,
// unless the machine was writing over it (MS-DOS, where no second copy fits):
// holding neither image, it is deleted then.
void DiscardOutputFile(OutputFile& file);

// After a failure: the system's reason in a few words ("Permission
// denied"), or an empty text where the machine gives none.
const char* OutputFileFailureReason(const OutputFile& file);

}  // namespace tarvo
