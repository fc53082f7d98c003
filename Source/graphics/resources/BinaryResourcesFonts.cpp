/*
 * Places four font files in the program's read-only data through the assembler and publishes each
 * as a pointer and a byte count. The paths and sizes are macros that must be defined when this
 * file is compiled.
 */
#include "graphics/resources/BinaryResourcesFonts.h"

// The font files are linked in as read-only data; their paths and sizes come from the build configuration.
#define KAVARO_EMBED_FILE(symbol, path)                                                                      \
    __asm__(".section .rodata\n"                                                                             \
            ".balign 16\n"                                                                                   \
            ".global " #symbol "\n" #symbol ":\n"                                                            \
            ".incbin \"" path "\"\n"                                                                         \
            ".byte 0\n"                                                                                      \
            ".previous\n");                                                                                  \
    extern "C" const char symbol[];

// Each use defines a global symbol, so its name must be unique in the whole linked program. The
// .previous directive returns the assembler to the section it was in, without which whatever
// follows would land in .rodata.
KAVARO_EMBED_FILE(kavaro_font_inter_medium, KAVARO_FONT_INTER_MEDIUM)
KAVARO_EMBED_FILE(kavaro_font_inter_bold, KAVARO_FONT_INTER_BOLD)
KAVARO_EMBED_FILE(kavaro_font_inter_italic, KAVARO_FONT_INTER_ITALIC)
KAVARO_EMBED_FILE(kavaro_font_lcd, KAVARO_FONT_LCD)

namespace BinaryResourcesFonts
{
const char* InterMedium_ttf = kavaro_font_inter_medium;
// The size must match the file embedded above, as the assembler reports no length to the C++ code.
// The extern declaration in the header gives this const its external linkage.
const int InterMedium_ttfSize = KAVARO_FONT_INTER_MEDIUM_SIZE;
const char* InterBold_ttf = kavaro_font_inter_bold;
const int InterBold_ttfSize = KAVARO_FONT_INTER_BOLD_SIZE;
const char* InterItalic_ttf = kavaro_font_inter_italic;
const int InterItalic_ttfSize = KAVARO_FONT_INTER_ITALIC_SIZE;
const char* alarmclock_ttf = kavaro_font_lcd;
const int alarmclock_ttfSize = KAVARO_FONT_LCD_SIZE;
} // namespace BinaryResourcesFonts
