// The output file on Linux. The name is opened as a shell's `>` opens it
// (O_CREAT without O_TRUNC, blocking: a FIFO waits for its reader), so the
// kernel's checks decide (permissions, protected symbolic links and regular
// files). A file without its owner's write bit is read-only, for root too.
//
// What happens to each kind of target:
// - A missing name: the image goes to a new unnamed file in the directory
//   (O_TMPFILE) that is linked in under the name after the last write; a
//   link never replaces. Without unnamed files on the file system the image
//   is gathered in memory and the file made exclusively (O_EXCL) at the
//   finish, removed again after a failure.
// - A symbolic link to a missing name: the chain of links is followed to the
//   missing name at its end, where the file is made exclusively at the finish.
// - A name that appears while the image is made (another run, a link
//   re-pointed) gets exactly the checks and the treatment a file there at the
//   start would have got.
// - A regular file that is its name's only link, in a directory that lets
//   names go: a new unnamed file takes its owner, group, extended attributes
//   (ACLs among them) and mode, gets a temporary name `.tarvo-PID-N` beside it
//   and is renamed over it.
// - Any other regular file (reached through a symbolic link, with more hard
//   links, of another owner, one whose properties a new file cannot take, in
//   an append-only directory, or one the rename may not replace): the image
//   is gathered in memory and copied into the old file itself under an
//   exclusive advisory lock (a line on standard error says so after a second
//   of waiting for another writer): every block of the new length, holes
//   included, is claimed before an old byte changes, then the image is
//   written from the start and the file cut to length.
// - Devices, FIFOs, sockets and open descriptors (/dev/stdout, /dev/stderr,
//   /dev/fd/N, /proc/self/fd/N) are written directly, as the bytes come. A
//   descriptor name whose descriptor was closed is never the output.
// Write errors that a file system reports only at close (NFS, FUSE) are
// learned before any name changes, by closing a copy of the descriptor; the
// data is not forced to the disk (that guards against a power cut, not a
// failed write, and takes longer than the whole run). Every signal that would
// end the run (SIGKILL aside) waits while a name is put in place, an old file
// is written or a file is made at the finish, and takes effect once that is
// done; one the run was started to ignore stays ignored.
#pragma once

#include <limits.h>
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
  InPlace,         // the image gathered in memory, then copied into the old file
  CreateAtFinish,  // no unnamed file in the directory: gathered in memory, the file made at the finish
  CreateThroughLink,  // a link to a missing file: gathered in memory, the file made at its end at the finish
};

// How an output file is being written.
struct OutputFile {
  int16_t nHandle = -1;  // what the image bytes are written to
  OutputWay nWay = OutputWay::Direct;
  int nTarget = -1;     // the old file, open for writing (Replace, InPlace)
  int nDirectory = -1;  // the directory of the name (NewName, Replace, CreateAtFinish)
  const char* pszName = nullptr;  // the caller's name
  const char* pszBase = nullptr;  // the last part of the name, in pszName or szLinkEnd
  char szLinkEnd[NAME_MAX + 1] = {};  // the missing name a chain of links ends in (CreateThroughLink)
  uint64_t nDevice = 0;  // the old file, or the one made at the finish
  uint64_t nInode = 0;
  int nError = 0;  // the system's error number of the first failure, 0 while there is none
  int16_t bSignalsHeld = 0;  // 1 while the interrupting signals wait (sSavedSignals to restore)
  sigset_t sSavedSignals = {};
};

}  // namespace tarvo
