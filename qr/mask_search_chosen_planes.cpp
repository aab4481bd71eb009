#include "qr/masking_internal.h"

namespace tarvo {

// This build searches on bit planes (fast, about 32 KB of stack).
void ScoreEveryMask(QrEncoder& enc, int32_t (&scores)[8]) { ScoreAllMasks(enc, scores); }

}  // namespace tarvo
