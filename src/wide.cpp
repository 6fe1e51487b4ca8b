#include "wide.hpp"

static const unsigned SURROGATES = 0xD800;     // the first of them
static const unsigned LOW_SURROGATES = 0xDC00;  // the second half of a pair
static const unsigned SURROGATES_END = 0xE000;

size_t utf8_from_utf16(const wchar_t *units, size_t count, char *out)
{
    char *next = out;
    for (size_t i = 0; i < count; ++i) {
        unsigned c = static_cast<unsigned>(units[i]) & 0xFFFF;
        if (c >= SURROGATES && c < LOW_SURROGATES && i + 1 < count) {
            const unsigned low = static_cast<unsigned>(units[i + 1]) & 0xFFFF;
            if (low >= LOW_SURROGATES && low < SURROGATES_END) {
                c = 0x10000 + ((c - SURROGATES) << 10) + (low - LOW_SURROGATES);
                ++i;
            }
        }
        if (c < 0x80) {
            *next++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *next++ = static_cast<char>(0xC0 | c >> 6);
            *next++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *next++ = static_cast<char>(0xE0 | c >> 12);
            *next++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            *next++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *next++ = static_cast<char>(0xF0 | c >> 18);
            *next++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
            *next++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            *next++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *next = '\0';
    return static_cast<size_t>(next - out);
}

// The code point of the sequence that starts at `text`, advancing it, or -1
// when no well-formed sequence starts there.  Surrogates decode as
// themselves.
static long decode_one(const unsigned char **text)
{
    const unsigned char *s = *text;
    unsigned lead = s[0];
    int length;
    unsigned c;
    unsigned lowest;
    if (lead < 0x80) {
        *text = s + 1;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, lowest = 0x10000;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return -1;  // a NUL ends the text here too
        c = c << 6 | (s[i] & 0x3F);
    }
    if (c < lowest || c > 0x10FFFF)
        return -1;  // overlong, or past Unicode
    *text = s + length;
    return static_cast<long>(c);
}

// A code point as one or two UTF-16 units; returns their count.
static int units_of(unsigned long c, wchar_t *out)
{
    if (c < 0x10000) {
        out[0] = static_cast<wchar_t>(c);
        return 1;
    }
    out[0] = static_cast<wchar_t>(SURROGATES + ((c - 0x10000) >> 10));
    out[1] = static_cast<wchar_t>(LOW_SURROGATES + ((c - 0x10000) & 0x3FF));
    return 2;
}

int next_utf16(const char **text, wchar_t *units)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(*text);
    if (*s == '\0')
        return 0;
    const long decoded = decode_one(&s);
    if (decoded < 0) {
        ++*text;
        return 0;
    }
    *text = reinterpret_cast<const char *>(s);
    return units_of(static_cast<unsigned long>(decoded), units);
}

long utf16_from_utf8(const char *text, wchar_t *out)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    wchar_t *next = out;
    while (*s != '\0') {
        const long decoded = decode_one(&s);
        if (decoded < 0)
            return -1;
        const unsigned long c = static_cast<unsigned long>(decoded);
        if (c >= LOW_SURROGATES && c < SURROGATES_END && next > out) {
            const unsigned before = static_cast<unsigned>(next[-1]) & 0xFFFF;
            if (before >= SURROGATES && before < LOW_SURROGATES)
                return -1;  // a pair, which is carried as one character
        }
        next += units_of(c, next);
    }
    *next = L'\0';
    return static_cast<long>(next - out);
}
