// Whole-file output on POSIX systems: a new file in the folder of the file
// OUTPUT names, links followed, put in its place once complete. On Linux the
// new file has no name until then, so a killed run leaves nothing behind.

#include "platform.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// How many links a name may pass through, as the system's own lookups allow.
const int MOST_LINKS = 40;

// The length of the folder part of a name, its last slash kept ("" for a
// name with none).
size_t folder_length(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
}

// 1 when `folder` (the folder of a link) is a process's descriptor folder,
// /proc/N/fd or /proc/self/fd however it was reached (/dev/fd leads there):
// its links are open files, not names to replace. `own` is set when the
// process is this one.
int is_descriptor_folder(const char *link, size_t length, int *own)
{
    char folder[PATH_MAX];
    if (length >= sizeof folder)
        return 0;
    memcpy(folder, link, length);
    folder[length] = '\0';
    char real[PATH_MAX];
    if (realpath(length == 0 ? "." : folder, real) == nullptr)
        return 0;
    char mine[64];
    snprintf(mine, sizeof mine, "/proc/%ld/fd", static_cast<long>(getpid()));
    *own = strcmp(real, mine) == 0;
    const size_t n = strlen(real);
    return strncmp(real, "/proc/", 6) == 0 && n > 9 && strcmp(real + n - 3, "/fd") == 0;
}

// A name for a new file in `folder`, of a fixed short length whatever
// OUTPUT's own name, so that any name the system takes can be replaced.
int temporary_name(char *name, size_t room, const char *folder, size_t length, int attempt)
{
    const int n = snprintf(name, room, "%.*sorvalinth-prepare-%ld-%d.tmp", static_cast<int>(length),
                           folder, static_cast<long>(getpid()), attempt);
    return n >= 0 && static_cast<size_t>(n) < room;
}

// The new file gets the mode of the file it replaces, and its owner and
// group where this user may give them; set-id bits only with the owner.
void copy_owner_and_mode(int fd, const char *target)
{
    struct stat old;
    if (stat(target, &old) != 0)
        return;
    mode_t mode = old.st_mode & 07777;
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    (void)fchmod(fd, mode);
}

// Links the unnamed file open on `fd` as `as`: by the descriptor (which
// needs a privilege), else through /proc. 0 with errno set when it failed.
int link_unnamed(int fd, const char *as)
{
    if (linkat(fd, "", AT_FDCWD, as, AT_EMPTY_PATH) == 0)
        return 1;
    if (errno == EEXIST)
        return 0;
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, self, AT_FDCWD, as, AT_SYMLINK_FOLLOW) == 0;
}

// Gives the unnamed file open on `fd` a name: OUTPUT's own where nothing
// has it, else a temporary one that the caller renames. 1 when it has the
// target's name already, 0 when `name` holds the temporary one, -1 failed.
int name_unnamed(int fd, const char *target, char *name, size_t room)
{
    if (link_unnamed(fd, target))
        return 1;
    if (errno != EEXIST)
        return -1;
    const size_t length = folder_length(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!temporary_name(name, room, target, length, attempt))
            return -1;
        if (link_unnamed(fd, name))
            return 0;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

}  // namespace

int output_target(const char *path, char *target, size_t room, int *descriptor)
{
    *descriptor = -1;
    if (strlen(path) >= room)
        return -1;
    strcpy(target, path);
    for (int hops = 0; hops <= MOST_LINKS; ++hops) {
        struct stat st;
        if (lstat(target, &st) != 0)
            return errno == ENOENT ? 1 : -1;
        if (S_ISREG(st.st_mode))
            return 1;
        if (!S_ISLNK(st.st_mode))
            return 0;  // a device, a pipe, a folder: written as it is
        const size_t length = folder_length(target);
        int own = 0;
        if (is_descriptor_folder(target, length, &own)) {
            char *end = nullptr;
            const long fd = strtol(target + length, &end, 10);
            if (own && *end == '\0' && fd >= 0 && fd <= INT_MAX)
                *descriptor = static_cast<int>(fd);
            return 0;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(target, link, sizeof link);
        if (n < 0 || static_cast<size_t>(n) >= sizeof link)
            return -1;
        // A relative link is read from the folder the link stands in.
        const size_t keep = link[0] == '/' ? 0 : length;
        if (keep + static_cast<size_t>(n) >= room)
            return -1;
        memcpy(target + keep, link, static_cast<size_t>(n));
        target[keep + static_cast<size_t>(n)] = '\0';
    }
    errno = ELOOP;
    return -1;
}

FILE *open_descriptor(int descriptor)
{
    const int fd = dup(descriptor);
    FILE *file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr && fd >= 0)
        close(fd);
    return file;
}

FILE *create_beside(const char *target, char *name, size_t room)
{
    const size_t length = folder_length(target);
    name[0] = '\0';
#ifdef O_TMPFILE
    // Unnamed only where it can be named afterwards: that goes through /proc.
    char folder[PATH_MAX];
    if (length < sizeof folder && access("/proc/self/fd", F_OK) == 0) {
        snprintf(folder, sizeof folder, "%.*s", static_cast<int>(length), target);
        const int fd = open(length == 0 ? "." : folder, O_TMPFILE | O_WRONLY, 0666);
        if (fd >= 0) {
            FILE *file = fdopen(fd, "wb");
            if (file == nullptr)
                close(fd);
            return file;
        }
        // Not every file system has unnamed files: a named one then.
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!temporary_name(name, room, target, length, attempt))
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

void discard_beside(FILE *file, const char *name)
{
    fclose(file);
    if (name[0] != '\0')
        unlink(name);
}

int put_in_place(FILE *file, char *name, size_t room, const char *target)
{
    const int unnamed = name[0] == '\0';
    const int fd = fileno(file);
    copy_owner_and_mode(fd, target);
    // An unnamed file is named through a descriptor that outlives the
    // stream, whose close is checked first.
    const int kept = unnamed ? dup(fd) : -1;
    const int flushed = fflush(file) == 0;
    const int closed = fclose(file) == 0;
    if (!flushed || !closed || (unnamed && kept < 0)) {
        if (kept >= 0)
            close(kept);
        if (!unnamed)
            unlink(name);
        return flushed && closed ? -1 : 0;
    }
    if (unnamed) {
        const int named = name_unnamed(kept, target, name, room);
        close(kept);
        if (named != 0) {
            name[0] = '\0';
            return named;
        }
    }
    if (rename(name, target) == 0)
        return 1;
    unlink(name);
    return -1;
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
