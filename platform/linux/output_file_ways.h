// The one decision of how an output file is written: the kind of target and
// whether the file system gives unnamed files (O_TMPFILE) choose the way.
#pragma once

#include "host/output_file_record.h"

namespace tarvo {

// Whether the image can be written to an unnamed new file of the target's
// directory from the start. A second look-up at the finish has the image in
// hand already and counts as No: the image is copied.
enum class UnnamedFiles : int16_t { Yes, No };

struct WayChoice {
  TargetKind eKind;
  OutputWay eWithUnnamedFiles;
  OutputWay eWithoutUnnamedFiles;
};

// A replacement needs a new file; without unnamed files it is made at the
// finish under a temporary name. A link to a missing name is followed at the
// finish, so that a link pointed elsewhere meanwhile meets the checks of what
// it points at then.
constexpr WayChoice WayTable[] = {
    {TargetKind::Descriptor, OutputWay::Descriptor, OutputWay::Descriptor},
    {TargetKind::Stream, OutputWay::Direct, OutputWay::Direct},
    {TargetKind::Missing, OutputWay::NewName, OutputWay::MadeAtFinish},
    {TargetKind::LinkToMissing, OutputWay::MadeAtFinish, OutputWay::MadeAtFinish},
    {TargetKind::SoleName, OutputWay::Replace, OutputWay::MadeAtFinish},
    {TargetKind::SharedFile, OutputWay::InPlace, OutputWay::InPlace},
};

constexpr OutputWay WayFor(TargetKind kind, UnnamedFiles unnamed) {
  const WayChoice& choice = WayTable[static_cast<int>(kind)];
  return unnamed == UnnamedFiles::Yes ? choice.eWithUnnamedFiles : choice.eWithoutUnnamedFiles;
}

// The table is indexed by the kind.
constexpr bool WayTableIsInKindOrder() {
  for (int i = 0; i < static_cast<int>(sizeof WayTable / sizeof WayTable[0]); ++i) {
    if (static_cast<int>(WayTable[i].eKind) != i) return false;
  }
  return true;
}
static_assert(WayTableIsInKindOrder(), "WayTable rows follow TargetKind");

}  // namespace tarvo
