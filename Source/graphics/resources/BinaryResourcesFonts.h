#pragma once

// The typefaces the program carries inside itself (SIL Open Font License): Inter medium, bold and medium
// italic, and the seven-segment DSEG7 face for the display fields. Each name points at a complete font
// file; the matching Size constant gives its length in bytes.

namespace BinaryResourcesFonts
{
extern const char* InterMedium_ttf;
extern const int InterMedium_ttfSize;
extern const char* InterBold_ttf;
extern const int InterBold_ttfSize;
extern const char* InterItalic_ttf;
extern const int InterItalic_ttfSize;
extern const char* alarmclock_ttf;
extern const int alarmclock_ttfSize;
} // namespace BinaryResourcesFonts
