// The platform layer on POSIX systems: names are bytes, and a file is known
// by its device and inode numbers.

#include "platform.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

FILE *open_file(const char *path, const char *mode)
{
    return fopen(path, mode);
}

int is_terminal(FILE *stream)
{
    return isatty(fileno(stream));
}

int prepare_standard_streams()
{
    // In order: open() takes the lowest free descriptor, which is then this one.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0)
            continue;
        if (errno != EBADF)
            return 0;  // open or closed, it cannot be told
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened != fd) {
            if (opened >= 0)
                close(opened);
            return 0;
        }
    }
    // No handlers: a write to a pipe whose reader has gone fails with EPIPE,
    // one past a file-size limit with EFBIG, and each is reported as any
    // other write failure instead of ending the run half way.
    return signal(SIGPIPE, SIG_IGN) != SIG_ERR && signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
}

int is_directory(FILE *stream)
{
    struct stat st;
    if (fstat(fileno(stream), &st) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? 1 : 0;
}

int is_same_file(FILE *stream, const char *path)
{
    struct stat opened;
    struct stat named;
    if (fstat(fileno(stream), &opened) != 0)
        return -1;
    if (stat(path, &named) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
