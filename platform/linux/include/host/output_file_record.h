// The output file on Linux. The name is opened as a shell's `>` opens it
// (O_CREAT without O_TRUNC, blocking: a FIFO waits for its reader), so the
// kernel's checks decide (permissions, protected symbolic links and regular
// files). A file without its owner's write bit is read-only, for root too.
//
// The name is looked up once at the start (TargetKind), and the kind with what
// the file system allows picks the way the file is written (OutputWay, one
// table: WayFor in output_file_ways.h). A name that changed meanwhile (it
// appeared, a link was pointed elsewhere, the rename was refused) is looked up
// again at the finish and gets the way of what it is then, the image in hand
// being copied. The look-up, the same for every way: lstat and readlink along
// the chain of links (stat of the directory for a name that is a number),
// then what the kind needs: for a descriptor's name fcntl(F_GETFL) and
// fcntl(F_DUPFD); for a missing name, at the chain's end too, the open of its
// directory; for an existing name its open (O_WRONLY | O_CREAT) and fstat,
// and for a regular file named directly by its only link the open of the
// directory, fstatat and ioctl(FS_IOC_GETFLAGS). Then each way's calls, in
// the order made:
// - Descriptor (a descriptor held open for writing): each write to the copy;
//   close.
// - Direct (a device, FIFO or socket): each write; close.
// - NewName (a missing name): openat(O_TMPFILE); each write; dup and close
//   (errors reported at close), linkat of the file to the name (never
//   replacing); close of the file and the directory.
// - Replace (a regular file that is its name's only link, in a directory
//   that lets names go): openat(O_TMPFILE, no permission), fchown, the
//   extended attributes (flistxattr, fgetxattr, fsetxattr, fremovexattr),
//   fchmod, fstat; each write; dup and close, signals held, linkat to
//   `.tarvo-PID-N`, renameat over the name, signals released; close of the
//   file, the old file and the directory.
// - InPlace (any other regular file, or one that a replacement cannot keep
//   as it is): memfd_create; each write into memory; flock, signals held,
//   fstat of both, fallocate (or the holes filled and the part past the old
//   end written first), the image written from the start, ftruncate, close
//   of the old file, signals released; close of the memory file.
// - MadeAtFinish (no unnamed files on the file system, or a link to a missing
//   name): memfd_create; each write into memory; the look-up again, signals
//   held, openat(O_CREAT | O_EXCL) of `.tarvo-PID-N` beside the name, the
//   image copied, for an old file its owner, attributes and mode (as for
//   Replace), close of the new file (errors reported at close), then
//   renameat over an old file or, for a missing name,
//   renameat2(RENAME_NOREPLACE) (where the file system has no such rename:
//   linkat and unlinkat of the temporary name), signals released; close of
//   the memory file and the directory.
// A failure before the name changes removes what was made (status 3: the name
// holds what it held). Once the name holds the whole image the run succeeds;
// a close that fails after that says so on standard error. Every signal that
// would end the run (SIGKILL aside) waits while signals are held; one the run
// was started to ignore stays ignored. SIGKILL can leave a `.tarvo-` name.
#pragma once

#include <limits.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

namespace tarvo {

// The longest path the system opens, its terminating zero included; a longer
// name cannot be written.
constexpr size_t OutputPathBytes = 4096;

// What a name leads to when it is looked up.
enum class TargetKind : int16_t {
  Descriptor,     // a descriptor the run holds open for writing, named as /dev/stdout, /dev/fd/N...
  Stream,         // a device, FIFO or socket
  Missing,        // no such name
  LinkToMissing,  // a chain of symbolic links that ends in a missing name
  SoleName,       // a regular file named only here, directly, in a directory that lets names go
  SharedFile,     // any other regular file: through a link, with more hard links, of properties
                  // a new file cannot take, or in an append-only or immutable directory
};

enum class OutputWay : int16_t {
  Descriptor,    // written to a copy of the descriptor as the bytes come
  Direct,        // written to the opened name as the bytes come; never removed
  NewName,       // a new unnamed file, linked in under the name at the finish
  Replace,       // a new unnamed file with the old one's properties, renamed over it at the finish
  InPlace,       // gathered in memory, then copied into the old file itself
  MadeAtFinish,  // gathered in memory, then made under a temporary name and put in place at the finish
};

// How an output file is being written.
struct OutputFile {
  int16_t nHandle = -1;  // what the image bytes are written to
  OutputWay nWay = OutputWay::Direct;
  // The old file, open for writing (Replace, InPlace, MadeAtFinish over a
  // file), or a stream found at the finish's second look-up.
  int nTarget = -1;
  int nDirectory = -1;  // the directory of the name (NewName, Replace, MadeAtFinish)
  const char* pszName = nullptr;  // the caller's name
  // The last part of the name in nDirectory: of the name itself, or of the
  // missing name its chain of links ends in.
  char szBase[NAME_MAX + 1] = {};
  struct stat sOld = {};  // the status of the old file nTarget
  int nError = 0;  // the system's error number of the first failure, 0 while there is none
};

}  // namespace tarvo
