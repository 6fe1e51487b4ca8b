// Whole-file output on POSIX systems: a new file beside the output, renamed
// over it once it is complete.

#include "platform.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

FILE *create_beside(const char *path, char *name, size_t room)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int n = snprintf(name, room, "%s.%ld-%d.tmp", path, static_cast<long>(getpid()),
                               attempt);
        if (n < 0 || static_cast<size_t>(n) >= room)
            return nullptr;
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            FILE *file = fdopen(fd, "wb");
            if (file == nullptr) {
                close(fd);
                unlink(name);
            }
            return file;
        }
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

int replace_file(const char *from, const char *to)
{
    return rename(from, to) == 0;
}

int is_replaceable(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return errno == ENOENT ? 1 : -1;
    return S_ISREG(st.st_mode) ? 1 : 0;
}

int remove_path(const char *path)
{
    return remove(path) == 0;
}

int make_folder(const char *path)
{
    return mkdir(path, 0777) == 0;
}

int print_name_to_errors(const char *name)
{
    fputs(name, stderr);
    return 1;
}
