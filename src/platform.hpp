#ifndef ORVALINTH_PLATFORM_HPP
#define ORVALINTH_PLATFORM_HPP

// What the program needs of its system. Each system has its own folder
// beside this file, posix/ or windows/, with a platform.cpp and the inline
// stream calls of streams.hpp; the build puts one of them on the include
// path and compiles its platform.cpp.

#include <cstdio>
#include <cstring>

// read_byte, write_byte, write_text, stream_failed and print_name.
#include "streams.hpp"

// One of the program's own texts, on its way to standard output.
inline void print_text(const char *text)
{
    write_text(text, strlen(text), stdout);
}

// fopen, with the name read as the platform holds names.
FILE *open_file(const char *path, const char *mode);

// 1 when the stream is an interactive terminal, where someone watches it.
int is_terminal(FILE *stream);

// On a terminal every message must reach the screen the moment it is
// printed; elsewhere standard output keeps its buffer.
inline void make_console_immediate()
{
    if (is_terminal(stdout))
        setvbuf(stdout, nullptr, _IONBF, 0);
}

// Makes the standard streams safe to run with, before any file is opened:
// each standard descriptor that is closed is opened on the null device in
// the other direction, so that no file of the program's takes its place and
// writing to a standard output that was closed still fails; and a reader of
// standard output that has gone away, or a file-size limit, makes a write
// fail rather than end the process. 0 when that cannot be done.
int prepare_standard_streams();

// 1 when the open stream is a directory, which must not be read as a file;
// -1 when that cannot be told, which is no better.  0 otherwise.
int is_directory(FILE *stream);

// 1 when path names the very file that stream has open (through any spelling
// or link), 0 when it names another file or nothing, -1 when that cannot be
// told: only a name that is certainly missing is nothing.
int is_same_file(FILE *stream, const char *path);

// For orvalinth-prepare, which writes whole files or nothing (files.cpp of
// each system; orvalinth links none of it):

// Where OUTPUT's bytes go, for its name: 1 when a new file replaces the
// file the name leads to, through any links (its name in `target`, at most
// `room` bytes), or takes that place where nothing is; 0 when it is written
// as it is: a device, a pipe, a terminal, a folder (which then fails), or a
// link to an open descriptor (/dev/stdout), where `*descriptor` is that
// descriptor when it is this process's own, else -1; -1 when that cannot
// be told.
int output_target(const char *path, char *target, size_t room, int *descriptor);

// A stream of its own on one of this process's open descriptors, for
// writing in binary; null when none can be had.
FILE *open_descriptor(int descriptor);

// A new file for `target`, in its folder, opened for writing in binary. Its
// name, at most `room` bytes, in `name`; "" where it has none yet. Null when
// none can be made.
FILE *create_beside(const char *target, char *name, size_t room);

// Closes the new file and puts it in the place of `target` in one step,
// with the mode and owner of the file it replaces where the system has
// them. 1 done; 0 when its flush or close failed; -1 when it cannot take
// the place. The new file is gone after a failure.
int put_in_place(FILE *file, char *name, size_t room, const char *target);

// Closes a new file that is not wanted, and removes it.
void discard_beside(FILE *file, const char *name);

// Removes a file, or an empty folder. 0 when that failed.
int remove_path(const char *path);

// Makes a new folder; 0 when it cannot be made, or something has the name.
int make_folder(const char *path);

// A name as a diagnostic shows it on standard error: on a console as its
// characters, elsewhere as the bytes the program holds. 0 when the console
// refused some of it.
int print_name_to_errors(const char *name);

#endif
