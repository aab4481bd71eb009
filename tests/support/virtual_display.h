// An X server of its own for one test (Xvfb on a display it finds free) and
// the desktop clipboard on it, owned by xclip. Everything started here is
// stopped and reaped when the object goes.
#pragma once

#include <sys/types.h>

#include <string>

namespace tarvo::test {

class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Starts the server with a screen of that geometry ("WIDTHxHEIGHTxDEPTH");
  // on failure why says what happened.
  bool Start(std::string& why, const std::string& screen = "320x240x8");
  // ":N", once started.
  const std::string& Name() const { return name_; }
  // Puts text on the clipboard and waits until the display hands it out.
  // Needs DISPLAY set to Name().
  bool SetClipboard(const std::string& text);

 private:
  void StopClipboardOwner();
  pid_t server_ = -1;
  pid_t clipboardOwner_ = -1;
  std::string name_;
};

}  // namespace tarvo::test
