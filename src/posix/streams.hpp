#ifndef ORVALINTH_POSIX_STREAMS_HPP
#define ORVALINTH_POSIX_STREAMS_HPP

// The stream calls of the conversion loop on POSIX systems, inline since
// they run for every character. The program has one thread, so its streams
// need no locks.

#include <cstdio>
#include <cstring>

inline int read_byte(FILE *in)
{
    return getc_unlocked(in);
}

inline int write_byte(int c, FILE *out)
{
    return putc_unlocked(c, out);
}

inline size_t write_text(const char *text, size_t length, FILE *out)
{
    return fwrite_unlocked(text, 1, length, out);
}

inline int stream_failed(FILE *stream)
{
    return ferror_unlocked(stream);
}

// A name is its bytes; a failed write is the stream's error, so the name is
// never refused otherwise.
inline int print_name(const char *name)
{
    write_text(name, strlen(name), stdout);
    return 1;
}

#endif
