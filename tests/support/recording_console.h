// A console for tests: keeps every byte written, as a pipe would get them,
// the user's bytes apart as well, and counts the key waits.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/console.h"

namespace tarvo::test {

class RecordingConsole : public Console {
 public:
  // Tests derive from it, and it keeps its notices as one of its own.
  virtual ~RecordingConsole() = default;
  void Write(const char* bytes, size_t count) override {
    output.append(bytes, count);
    marked.append(bytes, count);
  }
  void WriteUserBytes(const char* bytes, size_t count) override {
    output.append(bytes, count);
    userBytes.append(bytes, count);
    marked += '[';
    marked.append(bytes, count);
    marked += ']';
  }
  void WaitForKey() override { ++keyWaits; }
  Console& Notices() override {
    if (!notices_) notices_ = std::make_unique<RecordingConsole>();
    return *notices_;
  }
  // What went to the notices' stream, as output does for standard output.
  std::string NoticeOutput() const { return notices_ ? notices_->output : std::string(); }

  std::string output;     // program text and user bytes, unchanged, in order
  std::string userBytes;  // the user bytes alone
  std::string marked;     // as output, each piece of user bytes in [ ]
  int keyWaits = 0;

 private:
  std::unique_ptr<RecordingConsole> notices_;
};

}  // namespace tarvo::test
