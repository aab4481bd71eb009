#include "platform/output_file.h"

#include <cstring>

#include "platform/dos/dos_calls.h"

namespace tarvo {
namespace {

constexpr uint16_t ReadOnlyAttribute = 0x01;
constexpr uint16_t VolumeLabelAttribute = 0x08;
constexpr uint16_t DirectoryAttribute = 0x10;

// 1 when DOS took the close: it writes its buffers out there, so a full disk
// can first show at the close.
int16_t CloseHandle(uint16_t handle) {
  DosRegisters r;
  r.ax = DosClose;
  r.bx = handle;
  return CallDos(r) ? 0 : 1;
}

int16_t DeleteFile(const char* name) {
  DosRegisters r;
  r.ax = DosDelete;
  r.dx = DataOffset(name);
  return CallDos(r) ? 0 : 1;
}

// The directory part of the name, to make the new file in: up to the last
// backslash, slash or drive colon, else the current directory. A trailing
// backslash is what INT 21h AH=5Ah expects.
void NewFileDirectory(const char* name, char (&out)[NewNameBytes]) {
  size_t end = 0;
  for (size_t i = 0; name[i] != 0; ++i) {
    if (name[i] == '\\' || name[i] == '/' || name[i] == ':') end = i + 1;
  }
  std::memcpy(out, name, end);
  size_t at = end;
  if (end == 0 || name[end - 1] == ':') {
    out[at++] = '.';
    out[at++] = '\\';
  }
  std::memset(out + at, 0, sizeof out - at);
}

// Wildcards name no file: DOS would take them for patterns, a host-mounted
// drive for the literal characters.
int16_t HasWildcard(const char* name) {
  for (size_t i = 0; name[i] != 0; ++i) {
    if (name[i] == '*' || name[i] == '?') return 1;
  }
  return 0;
}

// A device the name opens (NUL, NUL.BMP, C:\NUL, CON, PRN ...) is written
// directly, switched to raw mode so that its bytes pass unchanged, as a
// binary file's do; -1 when the name is no device, or cannot be opened.
int16_t OpenDevice(const char* name) {
  DosRegisters r;
  r.ax = DosOpenForWriting;
  r.dx = DataOffset(name);
  if (CallDos(r)) return -1;
  const uint16_t handle = r.ax;
  const uint16_t information = DeviceInformation(handle);
  if ((information & DosDeviceBit) == 0) {
    CloseHandle(handle);
    return -1;
  }
  DosRegisters raw;
  raw.ax = DosSetDeviceInformation;
  raw.bx = handle;
  raw.dx = static_cast<uint16_t>((information & 0x00FF) | DosRawModeBit);
  CallDos(raw);
  return static_cast<int16_t>(handle);
}

// 1 when the closed file holds the bytes DOS took for it. A drive that caches
// the writes (a host folder under an emulator, a network drive) may report a
// write as done and lose it when the file is closed on a full disk.
int16_t HoldsLength(const char* name, uint32_t written) {
  DosRegisters open;
  open.ax = DosOpenForReading;
  open.dx = DataOffset(name);
  if (CallDos(open)) return 0;
  uint32_t length = 0;
  const int16_t sought = SeekHandle(open.ax, DosSeekFromEnd, length);
  CloseHandle(open.ax);
  return (sought && length == written) ? 1 : 0;
}

}  // namespace

// A device is written directly. A read-only file, a directory or a volume
// label is refused; an existing file, or a name not there yet, gets a new file
// in the same directory that replaces it after the last write.
int16_t CreateOutputFile(OutputFile& file, const char* name) {
  file = OutputFile{};
  const size_t length = std::strlen(name);
  if (length == 0 || length >= OutputPathBytes || HasWildcard(name)) return -1;
  std::memcpy(file.szTargetName, name, length + 1);

  // A device answers no attribute call, so it is asked for first.
  const int16_t device = OpenDevice(name);
  if (device >= 0) {
    file.nHandle = device;
    return device;
  }
  DosRegisters attributes;
  attributes.ax = DosGetAttributes;
  attributes.dx = DataOffset(name);
  if (CallDos(attributes)) {
    if (attributes.ax != DosFileNotFound) return -1;
  } else if ((attributes.cx & (ReadOnlyAttribute | VolumeLabelAttribute | DirectoryAttribute)) != 0) {
    return -1;
  }

  NewFileDirectory(name, file.szNewName);
  DosRegisters create;
  create.ax = DosCreateNewUnique;
  create.cx = 0;
  create.dx = DataOffset(file.szNewName);
  if (CallDos(create)) return -1;
  file.nHandle = static_cast<int16_t>(create.ax);
  file.bReplacing = 1;
  return file.nHandle;
}

// A drive that caches the writes (a host folder under an emulator, a network
// drive) may report a write as done whose bytes it then fails to store; a
// seek makes it store them, and the position then tells how far they got.
uint16_t WriteOutputFile(int16_t handle, const uint8_t* data, uint16_t count) {
  const uint16_t h = static_cast<uint16_t>(handle);
  const bool device = (DeviceInformation(h) & DosDeviceBit) != 0;
  uint32_t before = 0;
  if (!device && !SeekHandle(h, DosSeekFromCurrent, before)) return 0;
  DosRegisters r;
  r.ax = DosWriteHandle;
  r.bx = h;
  r.cx = count;
  r.dx = DataOffset(data);
  // A full disk writes fewer bytes without an error.
  if (CallDos(r)) return 0;
  if (device) return r.ax;
  uint32_t after = 0;
  if (!SeekHandle(h, DosSeekFromCurrent, after)) return 0;
  const uint32_t stored = after - before;
  return stored < r.ax ? static_cast<uint16_t>(stored) : r.ax;
}

void CloseOutputFile(int16_t handle) { CloseHandle(static_cast<uint16_t>(handle)); }

// DOS renames only onto a free name: the old file is deleted just before.
// Nothing old is touched until the new file is closed and holds every byte
// written; should the rename fail after the old file is gone, the complete
// image stays under its new name rather than losing both.
int16_t FinishOutputFile(OutputFile& file) {
  const uint16_t handle = static_cast<uint16_t>(file.nHandle);
  // Written from its start, the file ends where DOS says the writes got to.
  uint32_t written = 0;
  const int16_t counted = file.bReplacing ? SeekHandle(handle, DosSeekFromCurrent, written) : 0;
  const int16_t closed = CloseHandle(handle);
  if (!file.bReplacing) return closed;
  if (!closed || !counted || !HoldsLength(file.szNewName, written)) {
    DiscardOutputFile(file);
    return 0;
  }
  DosRegisters attributes;
  attributes.ax = DosGetAttributes;
  attributes.dx = DataOffset(file.szTargetName);
  const bool oldFileThere = !CallDos(attributes);
  if (oldFileThere && !DeleteFile(file.szTargetName)) {
    DiscardOutputFile(file);
    return 0;
  }
  DosRegisters rename;
  rename.ax = DosRename;
  rename.dx = DataOffset(file.szNewName);
  rename.di = DataOffset(file.szTargetName);
  if (CallDos(rename)) {
    if (!oldFileThere) DiscardOutputFile(file);
    return 0;
  }
  return 1;
}

void DiscardOutputFile(OutputFile& file) {
  if (file.bReplacing) DeleteFile(file.szNewName);
}

// The program on this machine speaks only Japanese and names no reason.
const char* OutputFileFailureReason(const OutputFile&) { return ""; }

}  // namespace tarvo
