/*
 * Recognises an input file under another name by comparing the device and inode numbers of its
 * open handle with those the name leads to now.
 */
#include "platform/same_file.h"

#include <sys/stat.h>

#include "platform/text_file.h"

namespace tarvo {

void NoteInputFile(InputFileIdentity& input, const TextFile& file, const char* /*name*/) {
  struct stat info {};
  input = InputFileIdentity{};
  if (fstat(file.nHandle, &info) != 0) return;
  input.nDevice = static_cast<uint64_t>(info.st_dev);
  input.nInode = static_cast<uint64_t>(info.st_ino);
  input.bNoted = 1;
}

int16_t NameReachesInputFile(const InputFileIdentity& input, const char* name) {
  struct stat info {};
  // stat follows symbolic links, so a link to the input matches; a missing name gives 0.
  if (input.bNoted == 0 || stat(name, &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_dev) == input.nDevice && static_cast<uint64_t>(info.st_ino) == input.nInode
             ? 1
             : 0;
}

}  // namespace tarvo
