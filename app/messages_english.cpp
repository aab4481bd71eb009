// The English twins of the messages and the usage, for a machine whose user
// may read English.
#include "app/messages_english_internal.h"

namespace tarvo {

const char MessageMissingParametersEnglish[] = "Parameter error: no input or no output given.\n";
const char MessageMissingInputOrOutputEnglish[] = "Parameter error: no input or no output given. 02.\n";
const char MessageCapacityOverEnglish[] = "The text is more than a QR Code can hold.\n";
// The file name and the system's reason follow.
const char MessageSaveFailedEnglish[] = "Could not write %s: %s\n";
const char MessageClipboardOverEnglish[] = "Clipboard text too long \n";
const char MessageNotEnoughMemoryEnglish[] = "not enough memory for a text of %d bytes \n";
const char NoticeScreenCutEnglish[] =
    "The image is larger than the 640x200 screen and is cut. With /S%d or less it fits whole.\n";
const char NoticeTerminalTooSmallEnglish[] = "Showing the QR code needs a terminal of at least %d columns and %d rows; enlarge the window or use a smaller font.\n";
const char PromptKeyEndsRunEnglish[] = "Press any key to end.\n";
const char NoticeNoTerminalEnglish[] = "No controlling terminal: the screen is not shown and no key is awaited.\n";

const char* const UsageLinesEnglish[UsageLineCount] = {
    "TARVO QR Code maker for DOS/HP200LX v14\n",
    " Input\n",
    "  /ITzzzzzz Encode the text zzzzzz given here.\n",
    "  /IFyy.txt Encode the text of the file yy.txt instead.\n",
    "  /IB       HP200LX only: take the clipboard data (TEXT: one line).\n",
    "  /IG       HP200LX only: take the clipboard data (GLEDBIN: several lines).\n",
    " Output\n",
    "  /OFxx.bmp Name of the output file: xx.png writes a PNG, xx.svg an SVG, any other name a BMP.\n",
    "  /OC       HP200LX: show the bitmap on the CGA screen.\n",
    " Other\n",
    "  /KA       Embed a mobile-phone mail-launch tag, for AU.\n",
    "  /KD       Embed a mobile-phone mail-launch tag, for DoCoMo (not tried on a phone).\n",
    "  /R        Reverse black and white.\n",
    "  /Sn       Module size. n=1-20, default=4\n",
    "  /Ln       Error correction level. n=0(L), 1(M), 2(Q), 3(H), default=1\n",
    "  /Vn       Version. n=1-40, chosen automatically when left out.\n",
    "  /E(y/n)   Take a larger version by itself when the text overflows the one given. default=y\n",
    "  /Mn       Mask pattern number. n=0-7, chosen automatically when left out.\n",
    "Example on the HP-200LX: >TARVO /IG /OC /R\n",
};

const MessageTwin MessageTwins[] = {
    {MessageMissingParameters, MessageMissingParametersEnglish},
    {MessageMissingInputOrOutput, MessageMissingInputOrOutputEnglish},
    {MessageCapacityOver, MessageCapacityOverEnglish},
    {MessageSaveFailed, MessageSaveFailedEnglish},
    {MessageClipboardOver, MessageClipboardOverEnglish},
    {MessageNotEnoughMemory, MessageNotEnoughMemoryEnglish},
    {NoticeScreenCut, NoticeScreenCutEnglish},
    {NoticeTerminalTooSmall, NoticeTerminalTooSmallEnglish},
    {PromptKeyEndsRun, PromptKeyEndsRunEnglish},
    {NoticeNoTerminal, NoticeNoTerminalEnglish},
};
const int16_t MessageTwinCount = static_cast<int16_t>(sizeof MessageTwins / sizeof MessageTwins[0]);

const EnglishTexts EnglishTextsOfBuild = {MessageTwins, MessageTwinCount, UsageLinesEnglish};

}  // namespace tarvo
