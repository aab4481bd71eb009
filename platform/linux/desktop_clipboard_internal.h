// The pieces of the desktop clipboard service, for its tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo {

// The clipboard text is read up to this many bytes; a longer one is reported
// as this long at least.
constexpr size_t ClipboardCaptureBytes = 65536;
// A helper that has not finished within this time is ended.
constexpr int ClipboardHelperTimeLimitMs = 3000;
// The largest length a representation can report (a 16-bit word).
constexpr uint16_t LongestReportedLength = 0xFFFF;

// What a helper wrote to its standard output, in a heap block.
struct HelperOutput {
  char* pbyText = nullptr;
  size_t nLength = 0;
  int bCut = 0;  // 1: the helper had more to say than the bound
};

// Runs the helper (looked up in PATH, no shell) with standard input and
// standard error on /dev/null and reads its standard output, at most
// ClipboardCaptureBytes bytes, within timeLimitMs; the child is always reaped.
// Returns 1 when the helper ended with status 0 (or was cut at the bound),
// 0 when it failed or hung, -1 when it could not be started. The caller frees
// output.pbyText with std::free.
int RunClipboardHelper(const char* const* argv, int timeLimitMs, HelperOutput& output);

// Runs the helper for the displays the environment names, falling back to
// the next helper when one cannot be started. Returns 1 with the text read.
int ReadDesktopClipboard(HelperOutput& output);

// One representation of the text, in a heap block the caller frees.
struct ClipboardRepresentation {
  char* pbyData = nullptr;
  size_t nLength = 0;
  uint16_t nReportedLength = 0;  // nLength, or LongestReportedLength when longer or cut
};

// multiLine 0: the text up to its first line break; 1: the whole text with
// every line break (CR LF, CR or LF) as CR LF. Converted to code page 932
// when every character has a form there. Returns 0 when out of memory.
int BuildClipboardRepresentation(const HelperOutput& text, int multiLine, ClipboardRepresentation& out);

}  // namespace tarvo
