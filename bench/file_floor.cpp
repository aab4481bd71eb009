// The floor of the comparison: a process that creates a file and writes the
// given number of bytes into it in 4096-byte writes, as the program's BMP
// writer does, and nothing else. Usage: file_floor FILE BYTES
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  long remaining = std::strtol(argv[2], nullptr, 10);
  const int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;
  static unsigned char block[4096];
  while (remaining > 0) {
    const long piece = remaining < 4096 ? remaining : 4096;
    if (write(fd, block, static_cast<size_t>(piece)) != piece) return 1;
    remaining -= piece;
  }
  return close(fd) == 0 ? 0 : 1;
}
