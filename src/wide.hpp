#ifndef ORVALINTH_WIDE_HPP
#define ORVALINTH_WIDE_HPP

// Windows holds names in UTF-16; the program carries them as UTF-8 byte
// strings, as names are elsewhere.  UTF-8 has no form for a lone surrogate,
// which a Windows name may hold: such a unit is carried in the three bytes
// UTF-8 would give its code point, so that no name turns into another.  Each
// wchar_t holds one UTF-16 unit.

#include <cstddef>

// Writes the UTF-8 of `count` UTF-16 units, and a NUL, into `out`, which has
// room for three bytes a unit and the NUL.  Returns the bytes written before
// the NUL.
size_t utf8_from_utf16(const wchar_t *units, size_t count, char *out);

// Writes the UTF-16 of the NUL-terminated `text`, and a NUL, into `out`,
// which has room for one unit a byte and the NUL.  Returns the units written
// before the NUL, or -1 when `text` is not what utf8_from_utf16 writes: not
// UTF-8 with carried lone surrogates, or a pair carried as two halves, which
// would give the units of another name.  So the two are exact inverses.
long utf16_from_utf8(const char *text, wchar_t *out);

// The UTF-16 of the one character that starts `*text`, one unit or two, in
// `units`, advancing `*text` past it; a carried lone surrogate is one unit.
// Returns the units, or 0 at the end of the text or where no well-formed
// character starts, which it then steps over by one byte.
int next_utf16(const char **text, wchar_t *units);

#endif
