#ifndef ORVALINTH_WINDOWS_STREAMS_HPP
#define ORVALINTH_WINDOWS_STREAMS_HPP

// The stream calls of the conversion loop on Windows, inline since they run
// for every character. The program has one thread, so its streams need no
// locks.

#include <cstdio>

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

// A name goes out in UTF-8, or as characters to a console; in the console's
// code page where the console cannot take characters. 0 when the console
// refused some of it, a loss that no stream's error records.
int print_name_to(FILE *stream, const char *name);
int print_name(const char *name);

// The program's arguments in UTF-8, from the UTF-16 ones Windows hands over,
// passed to `run`; its result.
int run_with_utf8_arguments(int argc, wchar_t **argv, int (*run)(int, char **));

// The arguments as UTF-8, in one block the caller frees; null when memory
// ran out.
char **utf8_arguments(int argc, wchar_t **argv);

#endif
