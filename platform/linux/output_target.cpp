#include "platform/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo {

// Only a character device can be a terminal; one is opened to ask it, without
// becoming the controlling terminal and without waiting for a line that is
// not ready.
int16_t OutputLeadsToTerminal(const char* name) {
  struct stat target {};
  if (stat(name, &target) != 0 || !S_ISCHR(target.st_mode)) return 0;
  const int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  const int16_t terminal = isatty(fd) ? 1 : 0;
  close(fd);
  return terminal;
}

}  // namespace tarvo
