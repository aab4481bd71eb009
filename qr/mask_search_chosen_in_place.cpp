#include "qr/masking_internal.h"

namespace tarvo {

// This build searches in place (for a machine whose stack cannot hold the planes).
void ScoreEveryMask(QrEncoder& enc, int32_t (&scores)[8]) { ScoreMasksInPlace(enc, scores); }

}  // namespace tarvo
