#ifndef ORVALINTH_PLATFORM_HPP
#define ORVALINTH_PLATFORM_HPP

// What differs between Windows and POSIX systems, kept in one place.

#include <cstdio>
#include <cstring>

// The program has one thread, so its streams need no locks.
#ifdef _WIN32
inline int read_byte(FILE *in)
{
    return _getc_nolock(in);
}

inline int write_byte(int c, FILE *out)
{
    return _putc_nolock(c, out);
}

inline size_t write_text(const char *text, size_t length, FILE *out)
{
    return fwrite(text, 1, length, out);
}

inline int stream_failed(FILE *stream)
{
    return ferror(stream);
}

// A name goes out in UTF-8, or as characters to a console.
void print_name(const char *name);

// The program's arguments in UTF-8, from the UTF-16 ones Windows hands over,
// passed to `run`; its result.
int run_with_utf8_arguments(int argc, wchar_t **argv, int (*run)(int, char **));
#else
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
#endif

// One of the program's own texts, on its way to standard output.
inline void print_text(const char *text)
{
    write_text(text, strlen(text), stdout);
}

#ifndef _WIN32
// A name is its bytes.
inline void print_name(const char *name)
{
    print_text(name);
}
#endif

// fopen, with the name read as the platform holds names.
FILE *open_file(const char *path, const char *mode);

// 1 when the stream is an interactive terminal, where someone watches it.
int is_terminal(FILE *stream);

// Makes the standard streams safe to run with, before any file is opened:
// each standard descriptor that is closed is opened on the null device in
// the other direction, so that no file of the program's takes its place and
// writing to a standard output that was closed still fails; and a reader of
// standard output that has gone away, or a file-size limit, makes a write
// fail rather than end the process. 0 when that cannot be done.
int prepare_standard_streams();

// On a terminal every message must reach the screen the moment it is
// printed; elsewhere standard output keeps its buffer.
void make_console_immediate();

// 1 when the open stream is a directory, which must not be read as a file;
// -1 when that cannot be told, which is no better.  0 otherwise.
int is_directory(FILE *stream);

// 1 when path names the very file that stream has open (through any spelling
// or link), 0 when it names another file or nothing, -1 when that cannot be
// told: only a name that is certainly missing is nothing.
int is_same_file(FILE *stream, const char *path);

#endif
