#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/linux/output_file_attributes.h"
#include "platform/linux/output_file_target.h"
#include "platform/linux/output_file_ways.h"
#include "platform/linux/write_all.h"

namespace tarvo {
namespace {

// An unnamed file in the directory, open for writing and reading back.
int OpenUnnamedFile(int directory, mode_t mode) {
  return openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

// How a file system without unnamed files answers O_TMPFILE.
bool HasNoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The image in memory, for a file that gets it copied in at the finish.
int OpenMemoryFile() { return memfd_create("tarvo-image", MFD_CLOEXEC); }

// The new file of a replacement takes every property of the old one, starting
// with no permission at all. Where it cannot be made or cannot take them all,
// the old file is what the table calls a shared file.
int OpenReplacement(OutputFile& file) {
  const int made = OpenUnnamedFile(file.nDirectory, 0);
  if (made < 0 && HasNoUnnamedFiles(errno)) {
    file.nWay = WayFor(TargetKind::SoleName, UnnamedFiles::No);
    return OpenMemoryFile();
  }
  if (made >= 0 && TakeOverAttributes(made, file.nTarget, file.sOld)) return made;
  if (made >= 0) close(made);
  file.nWay = WayFor(TargetKind::SharedFile, UnnamedFiles::Yes);
  return OpenMemoryFile();
}

// The umask and a default ACL of the directory apply as to any new file.
int OpenNewName(OutputFile& file) {
  const int made = OpenUnnamedFile(file.nDirectory, 0666);
  if (made >= 0 || !HasNoUnnamedFiles(errno)) return made;
  file.nWay = WayFor(TargetKind::Missing, UnnamedFiles::No);
  return OpenMemoryFile();
}

// What the image bytes are written to, by the way the table gives the kind.
int OpenImage(OutputFile& file, TargetKind kind) {
  file.nWay = WayFor(kind, UnnamedFiles::Yes);
  switch (file.nWay) {
    case OutputWay::Descriptor:
    case OutputWay::Direct: {
      const int stream = file.nTarget;
      file.nTarget = -1;
      return stream;
    }
    case OutputWay::NewName:
      return OpenNewName(file);
    case OutputWay::Replace:
      return OpenReplacement(file);
    case OutputWay::InPlace:
    case OutputWay::MadeAtFinish:
      return OpenMemoryFile();
  }
  return -1;
}

}  // namespace

// Every way of writing here takes the image whatever its length.
int16_t CreateOutputFile(OutputFile& file, const char* name, uint32_t) {
  file = OutputFile{};
  file.pszName = name;
  TargetKind kind = TargetKind::Missing;
  const int fd = LookUpTarget(file, kind) ? OpenImage(file, kind) : -1;
  if (fd < 0 || fd > INT16_MAX) {
    if (fd >= 0) {
      close(fd);
      errno = EMFILE;
    }
    DiscardOutputFile(file);
    return -1;
  }
  file.nHandle = static_cast<int16_t>(fd);
  return file.nHandle;
}

uint16_t WriteOutputFile(int16_t handle, const uint8_t* data, uint16_t count) {
  return static_cast<uint16_t>(WriteAll(handle, data, count));
}

// Closed after a failed write: the write's error stays the reason the run
// reports, whatever the close says.
void CloseOutputFile(int16_t handle) {
  const int error = errno;
  close(handle);
  errno = error;
}

}  // namespace tarvo
