// The floor of the comparison: a process that writes the given number of
// bytes into a file in 4096-byte writes, as the program's BMP writer does, and
// nothing else. Usage: file_floor FILE BYTES [replace]
// With "replace" it writes a new file beside FILE and renames it over FILE,
// as the program replaces an existing file; without, it truncates FILE and
// writes it in place.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const bool replace = argc == 4 && std::strcmp(argv[3], "replace") == 0;
  long remaining = std::strtol(argv[2], nullptr, 10);
  char newName[4096];
  if (std::snprintf(newName, sizeof newName, "%s.new", argv[1]) >= static_cast<int>(sizeof newName)) return 2;
  const char* written = replace ? newName : argv[1];
  const int fd = open(written, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;
  static unsigned char block[4096];
  while (remaining > 0) {
    const long piece = remaining < 4096 ? remaining : 4096;
    if (write(fd, block, static_cast<size_t>(piece)) != piece) return 1;
    remaining -= piece;
  }
  if (close(fd) != 0) return 1;
  return !replace || std::rename(newName, argv[1]) == 0 ? 0 : 1;
}
