#include "qr/masking.h"
#include "qr/masking_internal.h"

// The mask search on the matrix itself: each trial writes its format
// information and scores the columns as its mask would leave them, one
// column at a time.
namespace tarvo {

void ScoreMasksInPlace(QrEncoder& enc, int32_t (&scores)[8]) {
  for (int16_t p = 0; p < MaskPatternCount; ++p) {
    PlaceFormatInfo(enc, p);
    scores[p] = ScoreMaskedLineByLine(enc, MaskConditionsOf(p));
  }
}

}  // namespace tarvo
