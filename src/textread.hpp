#ifndef ORVALINTH_TEXTREAD_HPP
#define ORVALINTH_TEXTREAD_HPP

#include <cstdio>

#include "platform.hpp"

// Ctrl-Z: the end of the data of a text file, as on Windows.
constexpr int END_OF_TEXT = 0x1A;

// Reads one character of a stream opened in binary mode under the Windows
// text rules, the same on every platform: CR LF arrives as LF, a lone CR as
// itself, and Ctrl-Z ends the data.  Returns EOF at the end of the data or on
// a read error; ferror() tells the two apart.  Inline: it runs twice a pair.
inline int read_text_char(FILE *in)
{
    const int c = read_byte(in);
    if (c == END_OF_TEXT) {
        // Put it back so that every later read stops at it too.
        ungetc(c, in);
        return EOF;
    }
    if (c == '\r') {
        // The only look-ahead: a reader on a slow pipe waits for one more byte
        // only after a CR.
        const int next = read_byte(in);
        if (next == '\n')
            return '\n';
        // A look-ahead that failed is a failed read: the CR is not known to
        // stand alone, and a later read must not pair it with what follows.
        if (next == EOF && stream_failed(in))
            return EOF;
        if (next != EOF)
            ungetc(next, in);
    }
    return c;
}

#endif
