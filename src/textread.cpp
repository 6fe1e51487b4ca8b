#include "textread.hpp"

#include "platform.hpp"

int read_text_char(FILE *in)
{
    int c = read_byte(in);
    if (c == END_OF_TEXT) {
        // Put it back so that every later read stops at it too.
        ungetc(c, in);
        return EOF;
    }
    if (c == '\r') {
        // The only look-ahead: a reader on a slow pipe waits for one more byte
        // only after a CR.
        int next = read_byte(in);
        if (next == '\n')
            return '\n';
        if (next != EOF)
            ungetc(next, in);
    }
    return c;
}
