#ifndef ORVALINTH_PREPARE_TEXTCOLUMN_HPP
#define ORVALINTH_PREPARE_TEXTCOLUMN_HPP

// A dump's text column, as each tool draws it (textcolumn.cpp): which
// character stands for which byte.

#include <cstddef>

// How one tool shows the bytes that are no printable ASCII.
struct TextRule {
    const char *tools;
    unsigned long space;    // how 0x20 is shown
    unsigned long nul;      // 0x00
    unsigned long control;  // the other bytes below 0x20, and 0x7F
    unsigned long high;     // 0x80 and up, or LATIN1
};

// Bytes from 0xA0 shown as the characters of those code points, 0x80 to
// 0x9F as controls.
const unsigned long LATIN1 = 0x100;

// The tools whose layout tells them apart, and for a dump whose tool the
// layout does not tell, null: then a character that one of them could show
// for more than one byte proves nothing of it.
extern const TextRule XXD_TEXT;        // xxd, hexdump -C, od -tx1z
extern const TextRule TCPDUMP_TEXT;    // tcpdump -X
extern const TextRule FORMAT_HEX_TEXT; // PowerShell 7's Format-Hex

// The text column of a line: between the bars of hexdump -C or the angle
// brackets of od -tx1z when `bracketed`, else the last `count` characters,
// after blanks. Null where there is none of that shape.
const char *text_column(const char *from, const char *end, size_t count, int single_byte,
                        int bracketed, const char **text_end);

// Whether a text column shows these bytes under `rule` (null for any of the
// tools'), all of it and nothing more.
int text_agrees(const TextRule *rule, const char *text, const char *end, const unsigned char *bytes,
                size_t count, int single_byte);

// The same for a text column with a space after its eighth character, as
// Wireshark may show one.
int text_agrees_in_halves(const TextRule *rule, const char *text, const char *end,
                          const unsigned char *bytes, size_t count, int single_byte);

#endif
