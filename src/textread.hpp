#ifndef ORVALINTH_TEXTREAD_HPP
#define ORVALINTH_TEXTREAD_HPP

#include <cstdio>

// Ctrl-Z: the end of the data of a text file, as on Windows.
constexpr int END_OF_TEXT = 0x1A;

// Reads one character of a stream opened in binary mode under the Windows
// text rules, the same on every platform: CR LF arrives as LF, a lone CR as
// itself, and Ctrl-Z ends the data.  Returns EOF at the end of the data or on
// a read error; ferror() tells the two apart.
int read_text_char(FILE *in);

#endif
