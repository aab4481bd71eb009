// The output file on Linux. The name is opened as open() opens it, so the kernel's
// checks decide (permissions, protected symbolic links and regular files).
// A regular file is never seen half written: the image goes to a new unnamed
// file in the file's directory that takes the old file's owner, group,
// extended attributes (ACLs among them) and mode, and is renamed over it
// after the last write. Where a new file cannot keep all that (the name is a
// symbolic link, the file has more hard links, another owner, a rename is
// refused, no new file can be made), the complete image is copied into the
// old file itself: under an advisory lock its whole size is reserved first,
// then it is written from the start and cut to length. Devices, FIFOs,
// sockets and already open descriptors (/dev/stdout, /dev/fd/N) are written
// directly. A file without its owner's write bit is read-only, for root too.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

namespace tarvo {

// The longest path the system opens, its terminating zero included; a longer
// name cannot be written.
constexpr size_t OutputPathBytes = 4096;

enum class OutputWay : int16_t {
  Direct,          // a device, FIFO, socket or open descriptor, written as the bytes come; never removed
  NewName,         // a new unnamed file, linked in under the name at the finish
  Replace,         // a new unnamed file with the old one's properties, renamed over it at the finish
  InPlace,         // the image gathered in an unnamed file, then copied into the old file
  CreateAtFinish,  // no unnamed file in the directory: gathered in memory, the file made at the finish
  CreateThroughLink,  // a link to a missing file: gathered in memory, the file made through it at the finish
};

// How an output file is being written.
struct OutputFile {
  int16_t nHandle = -1;  // what the image bytes are written to
  OutputWay nWay = OutputWay::Direct;
  int nTarget = -1;     // the old file, open for writing (Replace, InPlace)
  int nDirectory = -1;  // the directory of the name (NewName, Replace, CreateAtFinish)
  const char* pszName = nullptr;  // the caller's name
  const char* pszBase = nullptr;  // the last part of the name, inside the caller's name
  uint64_t nDevice = 0;  // the old file, or the one made at the finish
  uint64_t nInode = 0;
  int16_t bSignalsHeld = 0;  // 1 while the interrupting signals wait (sSavedSignals to restore)
  sigset_t sSavedSignals = {};
};

}  // namespace tarvo
