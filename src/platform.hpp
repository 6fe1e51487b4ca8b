#ifndef ORVALINTH_PLATFORM_HPP
#define ORVALINTH_PLATFORM_HPP

// What differs between Windows and POSIX systems, kept in one place.

#include <cstdio>

inline int read_byte(FILE *in)
{
    return getc(in);
}

inline int write_byte(int c, FILE *out)
{
    return putc(c, out);
}

// On a terminal every message must reach the screen the moment it is
// printed; elsewhere standard output keeps its buffer.
void make_console_immediate();

// 1 when the open stream is a directory, which must not be read as a file.
int is_directory(FILE *stream);

// 1 when path names the very file that stream has open (through any spelling
// or link), 0 when it names another file or nothing.
int is_same_file(FILE *stream, const char *path);

#endif
