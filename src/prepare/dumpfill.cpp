// What a dump's * line stands for: the line before it, repeated up to the
// next line's address.

#include <cstdio>
#include <cstring>

#include "dumpread.hpp"
#include "limits.hpp"

int fill_star(Bytes *bytes, size_t start, size_t count, unsigned long long expected,
              unsigned long long address, size_t *filled, size_t number, char *why, size_t room)
{
    // A * stands for one repeated line at least, or no tool writes it.
    if (address <= expected || count == 0 || (address - expected) % count != 0) {
        snprintf(why, room, "line %zu: its address is not a whole number of repeated lines after the *",
                 number);
        return 0;
    }
    // A stray address could make it any size: past MAX_FILLED it is refused.
    const unsigned long long fill = address - expected;
    if (fill > MAX_FILLED - *filled) {
        snprintf(why, room, "line %zu: the * before it would stand for more than %llu MiB", number,
                 MAX_FILLED >> 20);
        return 0;
    }
    if (!bytes_reserve(bytes, static_cast<size_t>(fill)))
        return -1;
    // The line once, then what is filled so far again, doubling.
    unsigned char *to = bytes->data + bytes->size;
    size_t done = 0;
    while (done < fill) {
        const size_t piece = done == 0 ? count
                                       : static_cast<size_t>(fill - done < done ? fill - done : done);
        memcpy(to + done, done == 0 ? bytes->data + start : to, piece);
        done += piece;
    }
    bytes->size += static_cast<size_t>(fill);
    *filled += static_cast<size_t>(fill);
    return 1;
}
