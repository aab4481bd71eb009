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

// The drive of the name for INT 21h AH=36h: 1 for A:, 0 for the current one.
uint8_t DriveNumber(const char* name) {
  if (name[0] == 0 || name[1] != ':') return 0;
  const char letter = static_cast<char>(name[0] & ~0x20);  // upper case
  return (letter >= 'A' && letter <= 'Z') ? static_cast<uint8_t>(letter - 'A' + 1) : 0;
}

// 1 unless the drive reports fewer free clusters than a copy of imageBytes
// takes (a length not known in advance, or a drive that cannot tell, is
// taken to fit: the writes then tell).
int16_t SecondCopyFits(const char* name, uint32_t imageBytes) {
  if (imageBytes == 0) return 1;
  DosRegisters r;
  r.ax = DosFreeSpace;
  r.dx = DriveNumber(name);
  CallDos(r);
  const uint32_t clusterBytes = static_cast<uint32_t>(r.ax) * r.cx;
  if (r.ax == 0xFFFF || clusterBytes == 0) return 1;
  return (imageBytes + clusterBytes - 1) / clusterBytes <= r.bx ? 1 : 0;
}

// The old file opened for writing over its bytes from the start, where it
// has at least imageBytes: its clusters then take the image whole, and no
// byte of it has changed before the first write. -1 otherwise, the file
// untouched.
int16_t OpenInPlace(const char* name, uint32_t imageBytes) {
  if (imageBytes == 0) return -1;
  DosRegisters r;
  r.ax = DosOpenForWriting;
  r.dx = DataOffset(name);
  if (CallDos(r)) return -1;
  const uint16_t handle = r.ax;
  uint32_t oldBytes = 0;
  uint32_t start = 0;
  if (!SeekHandle(handle, DosSeekFromEnd, oldBytes) || oldBytes < imageBytes ||
      !SeekHandle(handle, DosSeekFromStart, start)) {
    CloseHandle(handle);
    return -1;
  }
  return static_cast<int16_t>(handle);
}

// A write of no bytes sets the file's length to the handle's position.
int16_t CutAtPosition(uint16_t handle) {
  DosRegisters r;
  r.ax = DosWriteHandle;
  r.bx = handle;
  r.cx = 0;
  return CallDos(r) ? 0 : 1;
}

// The new file in the target's directory, -1 when it cannot be made (no free
// directory entry, no such directory).
int16_t CreateNewFile(OutputFile& file) {
  NewFileDirectory(file.szTargetName, file.szNewName);
  DosRegisters create;
  create.ax = DosCreateNewUnique;
  create.cx = 0;
  create.dx = DataOffset(file.szNewName);
  if (CallDos(create)) return -1;
  return static_cast<int16_t>(create.ax);
}

// The old file's tail past the image is cut off; the closed file must then
// end where the image does.
int16_t FinishInPlace(OutputFile& file) {
  const uint16_t handle = static_cast<uint16_t>(file.nHandle);
  uint32_t written = 0;
  const int16_t cut = SeekHandle(handle, DosSeekFromCurrent, written) && CutAtPosition(handle);
  const int16_t closed = CloseHandle(handle);
  if (!cut || !closed || !HoldsLength(file.szTargetName, written)) {
    DiscardOutputFile(file);
    return 0;
  }
  return 1;
}

}  // namespace

// A device is written directly. A read-only file, a directory or a volume
// label is refused. An existing file, or a name not there yet, gets a new file
// in the same directory that replaces it after the last write; where no
// second copy fits, an old file at least as long as the image is written over.
int16_t CreateOutputFile(OutputFile& file, const char* name, uint32_t imageBytes) {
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
  const bool oldFileThere = !CallDos(attributes);
  if (!oldFileThere && attributes.ax != DosFileNotFound) return -1;
  if (oldFileThere && (attributes.cx & (ReadOnlyAttribute | VolumeLabelAttribute | DirectoryAttribute)) != 0) {
    return -1;
  }

  if (!oldFileThere || SecondCopyFits(name, imageBytes)) {
    file.nHandle = CreateNewFile(file);
    file.eWay = OutputWay::NewFile;
  }
  if (file.nHandle < 0 && oldFileThere) {
    file.nHandle = OpenInPlace(name, imageBytes);
    file.eWay = OutputWay::InPlace;
  }
  return file.nHandle;
}

// A drive that caches the writes (a host folder under an emulator, a network
// drive) may report a write as done whose bytes it then fails to store; a
// seek makes it store them, and the position then tells how far they got.
uint16_t WriteOutputFile(int16_t handle, const uint8_t* data, uint16_t count) {
  const uint16_t h = static_cast<uint16_t>(handle);
  const bool device = IsDeviceHandle(h);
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
  if (file.eWay == OutputWay::InPlace) return FinishInPlace(file);
  const uint16_t handle = static_cast<uint16_t>(file.nHandle);
  // Written from its start, the file ends where DOS says the writes got to.
  uint32_t written = 0;
  const bool replacing = file.eWay == OutputWay::NewFile;
  const int16_t counted = replacing ? SeekHandle(handle, DosSeekFromCurrent, written) : 0;
  const int16_t closed = CloseHandle(handle);
  if (!replacing) return closed;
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

// Written over, the old file holds neither image: it goes, as a file the
// disk filled while it was written would.
void DiscardOutputFile(OutputFile& file) {
  if (file.eWay == OutputWay::NewFile) DeleteFile(file.szNewName);
  if (file.eWay == OutputWay::InPlace) DeleteFile(file.szTargetName);
}

// The program on this machine speaks only Japanese and names no reason.
const char* OutputFileFailureReason(const OutputFile&) { return ""; }

}  // namespace tarvo
