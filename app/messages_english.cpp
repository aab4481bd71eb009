// The English twins of the messages and the usage, for a machine whose user
// may read English.
#include "app/messages_english_internal.h"

namespace tarvo {

// RunDriver says this after the usage when the program is started without arguments.
const char MessageMissingParametersEnglish[] = "Parameter error: no input or no output given.\n";
// Said when there were arguments but no text or no output came of them; in English a line that
// names the cause takes its place. It stays for a clipboard text that was too long, for which
// MissingCause returns None.
const char MessageMissingInputOrOutputEnglish[] = "Parameter error: no input or no output given. 02.\n";
const char MessageCapacityOverEnglish[] = "The text is more than a QR Code can hold.\n";
// The file name and the system's reason follow.
const char MessageSaveFailedEnglish[] = "Could not write %s: %s\n";
const char MessageClipboardOverEnglish[] = "Clipboard text too long \n";
const char MessageNotEnoughMemoryEnglish[] = "not enough memory for a text of %d bytes \n";
// The number is the screen height divided by the image's side in modules, rounded down: an image
// of 29 modules gives 200 / 29 = 6.
const char NoticeScreenCutEnglish[] =
    "The image is larger than the 640x200 screen and is cut. With /S%d or less it fits whole.\n";
// Columns come first, then rows. The caller passes the same values whichever language was chosen,
// so a twin must keep the type and order of its message's conversions.
const char NoticeTerminalTooSmallEnglish[] = "Showing the QR code needs a terminal of at least %d columns and %d rows; enlarge the window or use a smaller font.\n";
const char PromptKeyEndsRunEnglish[] = "Press any key to end.\n";
const char NoticeNoTerminalEnglish[] = "No controlling terminal: the screen is not shown and no key is awaited.\n";


// The bound is a constant, not the number of lines written here: a line too many does not compile,
// while one too few leaves a null pointer at the end, which PrintUsage would hand to ConsoleWrite.
// Change the constant together with the lines.
const char* const UsageLinesEnglish[UsageLineCountEnglish] = {
    "tarvo 14: a text as a QR Code symbol in a BMP, PNG or SVG file or the terminal.\n",
    "Usage: tarvo INPUT OUTPUT [OPTION]...\n",
    "Option values follow the letters without a space: /ITHello, not /IT Hello.\n",
    " Input\n",
    "  /ITtext     Encode the text given here.\n",
    "  /IFfile     Encode the text of the file.\n",
    "  /IB         Read the desktop clipboard: its first line.\n",
    "  /IG         Read the desktop clipboard: all its lines.\n",
    " Output\n",
    "  /OFfile     Write the file: file.png a PNG, file.svg an SVG, any other a BMP.\n",
    "  /OC         Show the symbol in the terminal; a key ends the run.\n",
    " Other\n",
    "  /KA         Wrap the text in a mail-launch tag for AU phones (MAILTO:).\n",
    "  /KD         Wrap the text in a mail-launch tag for DoCoMo phones (MATMSG:).\n",
    "  /R          Reverse: light modules on dark.\n",
    "  /Sn         Module size in pixels, n=1 to 20; default 4.\n",
    "  /Ln         Error correction level, n=0 (L), 1 (M), 2 (Q), 3 (H); default 1.\n",
    "  /Vn         Version, n=1 to 38; left out, the smallest that holds the text.\n",
    "  /EN         With /Vn: never take a larger version. /EY (default): take one.\n",
    "  /Mn         Mask pattern, n=0 to 7; left out, chosen by penalty.\n",
    "  --help      Show this text.  --version  Show the version.\n",
    "Exit status: 0 done; 1 no input, no text or no output; 2 the text does not fit\n",
    "  a symbol of versions 1 to 38; 3 the file was not written.\n",
    "Examples:\n",
    "  tarvo /ITHello /OFhello.bmp\n",
    "  tarvo /IFnote.txt /L3 /OFnote.bmp\n",
};

// A null entry, such as the first for FailureCause::None, makes SayFailure print the program's own
// message instead. The line with two %s gets the file name and then the system's reason from
// SayCauseLine.
const char* const CauseMessagesEnglish[FailureCauseCount] = {
    nullptr,
    "No input given: /ITtext or /IFfile (/ITHello, /IFnote.txt); see --help\n",
    "No output given: /OFfile.bmp or /OC (/OFhello.bmp); see --help\n",
    "No text on the clipboard (no DISPLAY or WAYLAND_DISPLAY, or no wl-paste, xclip or xsel)\n",
    "The text is empty\n",
    "Could not read %s: %s\n",
    "The input file is the output file too: it is kept, and nothing is written.\n",
};

// InLanguage searches the left column by address, so the order of the pairs does not matter, but a
// message without a pair reaches an English reader in its original wording.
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
// Taken from the array, so a new pair is counted by itself; the ten pairs above give 10.
const int16_t MessageTwinCount = static_cast<int16_t>(sizeof MessageTwins / sizeof MessageTwins[0]);

// The values are matched to the members by position, each table directly before its count.
const EnglishTexts EnglishTextsOfBuild = {MessageTwins, MessageTwinCount, UsageLinesEnglish, UsageLineCountEnglish,
                                          CauseMessagesEnglish};

}  // namespace tarvo
