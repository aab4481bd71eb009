// A kernel setting under /proc/sys held at a value for one test and put back
// afterwards. Test programs that need the same setting take turns through a
// lock file, so one cannot put it back under another.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "tests/support/temp_dir.h"

namespace tarvo::test {

class ScopedKernelSetting {
 public:
  ScopedKernelSetting(std::string path, const std::string& value) : path_(std::move(path)) {
    const std::string lockName = "/tmp/tarvo-test-setting.lock";
    lock_ = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ >= 0) flock(lock_, LOCK_EX);
    saved_ = Read();
    if (saved_.empty()) return;
    if (saved_ == value) {
      held_ = true;
      return;
    }
    held_ = Write(value) && Read() == value;
    changed_ = held_;
  }
  ~ScopedKernelSetting() {
    if (changed_) Write(saved_);
    if (lock_ >= 0) close(lock_);
  }
  ScopedKernelSetting(const ScopedKernelSetting&) = delete;
  ScopedKernelSetting& operator=(const ScopedKernelSetting&) = delete;

  // False when the setting cannot be read or set here.
  bool Held() const { return held_; }

 private:
  std::string Read() const {
    std::string text = ReadFileBytes(path_);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  bool Write(const std::string& value) const {
    const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    close(fd);
    return ok;
  }

  std::string path_;
  std::string saved_;
  int lock_ = -1;
  bool held_ = false;
  bool changed_ = false;
};

}  // namespace tarvo::test
