/*
 * Sends notices straight to descriptor 2 in several writes whose results are ignored, so a failing
 * standard error changes nothing for the caller.
 */
#include "platform/linux/output_file_notices.h"

#include <cstddef>
#include <cstring>

#include "platform/linux/control_bytes.h"
#include "platform/linux/write_all.h"

namespace tarvo {
namespace {

// The unnamed first parameter is the callback's context, for which WriteName passes nullptr.
void WriteToStandardError(void*, const char* bytes, size_t count) { WriteAll(2, bytes, count); }

void WriteText(const char* text) { WriteAll(2, text, std::strlen(text)); }

void WriteName(const char* name) {
  WriteEscapingControls(name, std::strlen(name), LocaleCharacterSet(), WriteToStandardError, nullptr);
}

}  // namespace

void SayWaitingForLock(const char* name) {
  WriteText("tarvo: waiting for another program that is writing ");
  WriteName(name);
  WriteText("\n");
}

// error arrives as a value because the writes before strerror may change errno.
void SayClosedLate(const char* name, int error) {
  WriteText("tarvo: ");
  WriteName(name);
  WriteText(" holds the new image, but closing it afterwards failed: ");
  WriteText(std::strerror(error));
  WriteText("\n");
}

}  // namespace tarvo
