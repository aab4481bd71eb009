#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/linux/output_file_attributes.h"
#include "platform/linux/output_file_names.h"
#include "platform/linux/output_file_target.h"
#include "platform/linux/write_all.h"

namespace tarvo {
namespace {

// An unnamed file in the directory, open for writing and reading back.
int OpenUnnamedFile(int directory, mode_t mode) {
  return openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

// The image in memory, for a file that gets it copied in at the finish.
int OpenMemoryFile() { return memfd_create("tarvo-image", MFD_CLOEXEC); }

// A missing name: NewName, or CreateAtFinish where the file system has no
// unnamed files (the ways: host/output_file_record.h).
int OpenNewName(OutputFile& file, const char* name) {
  file.nDirectory = OpenDirectoryOf(name, file.pszBase);
  if (file.nDirectory < 0) return -1;
  // The umask and a default ACL of the directory apply as to any new file.
  const int made = OpenUnnamedFile(file.nDirectory, 0666);
  if (made >= 0) {
    file.nWay = OutputWay::NewName;
    return made;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  file.nWay = OutputWay::CreateAtFinish;
  return OpenMemoryFile();
}

// A regular file that the kernel let this run open for writing: Replace where
// the name is its only plain directory entry and a new file takes all its
// properties, else InPlace, the image gathered in memory, where it takes no
// room on the old file's disk.
int OpenOverRegularFile(OutputFile& file, const char* name, const struct stat& entry, const struct stat& old) {
  file.nWay = OutputWay::InPlace;
  if (S_ISLNK(entry.st_mode) || !SameFile(entry, old) || old.st_nlink != 1) return OpenMemoryFile();
  file.nDirectory = OpenDirectoryOf(name, file.pszBase);
  if (file.nDirectory < 0 || !NameIsTheFile(file) || DirectoryKeepsItsNames(file.nDirectory)) return OpenMemoryFile();
  const int made = OpenUnnamedFile(file.nDirectory, 0);
  if (made < 0) return OpenMemoryFile();
  if (TakeOverAttributes(made, file.nTarget, old)) {
    file.nWay = OutputWay::Replace;
    return made;
  }
  close(made);
  return OpenMemoryFile();
}

// A symbolic link to a missing file (CreateThroughLink).
bool IsLinkToMissingFile(const char* name, const struct stat& entry) {
  struct stat followed {};
  return S_ISLNK(entry.st_mode) && stat(name, &followed) != 0 && errno == ENOENT;
}

int OpenExistingName(OutputFile& file, const char* name, const struct stat& entry) {
  if (IsLinkToMissingFile(name, entry)) {
    file.nWay = OutputWay::CreateThroughLink;
    return OpenMemoryFile();
  }
  struct stat old {};
  const int fd = OpenExistingTarget(name, old);
  if (fd < 0 || !S_ISREG(old.st_mode)) return fd;
  file.nTarget = fd;
  Remember(file, old);
  return OpenOverRegularFile(file, name, entry, old);
}

int OpenOutput(OutputFile& file, const char* name) {
  const int held = CopyHeldDescriptor(name);
  if (held != NoDescriptor) return held;
  struct stat entry {};
  if (lstat(name, &entry) == 0) return OpenExistingName(file, name, entry);
  return errno == ENOENT ? OpenNewName(file, name) : -1;
}

}  // namespace

// Every way of writing here takes the image whatever its length.
int16_t CreateOutputFile(OutputFile& file, const char* name, uint32_t) {
  file = OutputFile{};
  file.pszName = name;
  const int fd = OpenOutput(file, name);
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

void CloseOutputFile(int16_t handle) { close(handle); }

}  // namespace tarvo
