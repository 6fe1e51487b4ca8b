// Whole-file output on Windows: a new file in the output's folder, moved over
// it once it is complete. Names are UTF-16, carried as UTF-8.

#include "platform.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wide.hpp"

namespace {

// Room for the UTF-16 of every name the program makes itself: a new file's
// name fits in its 4096 bytes, and each byte is at most one UTF-16 unit.
const size_t NAME_UNITS = 4096;

// The UTF-16 of a name into `room` units, else into memory the caller
// frees (`*allocated` set); null when it does not decode or memory ran out.
wchar_t *wide_into(const char *name, wchar_t *room, wchar_t **allocated)
{
    *allocated = nullptr;
    const size_t units = strlen(name) + 1;
    wchar_t *wide = room;
    if (units > NAME_UNITS)
        wide = *allocated = static_cast<wchar_t *>(malloc(units * sizeof(wchar_t)));
    if (wide != nullptr && utf16_from_utf8(name, wide) < 0)
        wide = nullptr;
    return wide;
}

// The length of the folder part of a name, its last separator kept.
size_t folder_length(const char *path)
{
    size_t length = 0;
    for (size_t i = 0; path[i] != '\0'; ++i)
        if (path[i] == '\\' || path[i] == '/' || (i == 1 && path[i] == ':'))
            length = i + 1;
    return length;
}

// Removes a file without asking for memory, which may be what ran out.
int remove_file(const char *name)
{
    wchar_t room[NAME_UNITS];
    wchar_t *allocated = nullptr;
    const wchar_t *wide = wide_into(name, room, &allocated);
    const int removed = wide != nullptr && DeleteFileW(wide);
    free(allocated);
    return removed;
}

// The name the system gives an open file, its links followed, as UTF-8 in
// `target`: \\?\C:\folder\name. 0 when it has none or it is too long.
int final_name(HANDLE h, char *target, size_t room)
{
    wchar_t units[NAME_UNITS];
    const DWORD n = GetFinalPathNameByHandleW(h, units, NAME_UNITS, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= NAME_UNITS)
        return 0;
    char utf8[3 * NAME_UNITS + 1];
    if (utf8_from_utf16(units, n, utf8) >= room)
        return 0;
    strcpy(target, utf8);
    return 1;
}

}  // namespace

// A name is taken as it is, but for a link (a reparse point): that is
// followed to the file it leads to, which is then replaced in its own
// folder, so that the link stays. A link that leads nowhere cannot be told.
int output_target(const char *path, char *target, size_t room, int *descriptor)
{
    *descriptor = -1;
    if (strlen(path) >= room)
        return -1;
    strcpy(target, path);
    wchar_t units[NAME_UNITS];
    wchar_t *allocated = nullptr;
    const wchar_t *wide = wide_into(path, units, &allocated);
    if (wide == nullptr) {
        free(allocated);
        return -1;
    }
    HANDLE h = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const DWORD why = GetLastError();
    // The name's own attributes, where the handle has its file's: whether
    // the name is a link, which must be known before it is replaced.
    const DWORD attributes = GetFileAttributesW(wide);
    const int link = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    free(allocated);
    if (h == INVALID_HANDLE_VALUE)
        return !link && (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) ? 1 : -1;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        CloseHandle(h);
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD type = GetFileType(h);
    const int disk = type == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
    const int file = disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    const int named = !file || !link || final_name(h, target, room);
    CloseHandle(h);
    if (!named)
        return -1;
    return file ? 1 : 0;
}

// output_target never names a descriptor here.
FILE *open_descriptor(int)
{
    return nullptr;
}

// A short name in the target's folder, whatever the target's own length.
FILE *create_beside(const char *target, char *name, size_t room)
{
    const size_t length = folder_length(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int n = snprintf(name, room, "%.*sorvalinth-prepare-%lu-%d.tmp",
                               static_cast<int>(length), target,
                               static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        if (n < 0 || static_cast<size_t>(n) >= room)
            return nullptr;
        wchar_t units[NAME_UNITS];
        wchar_t *allocated = nullptr;
        const wchar_t *wide = wide_into(name, units, &allocated);
        if (wide == nullptr) {
            free(allocated);
            return nullptr;
        }
        HANDLE h = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        const DWORD why = GetLastError();
        free(allocated);
        if (h != INVALID_HANDLE_VALUE) {
            const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
            FILE *file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
            if (file == nullptr) {
                if (fd >= 0)
                    _close(fd);
                else
                    CloseHandle(h);
                remove_file(name);
            }
            return file;
        }
        if (why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS)
            return nullptr;
    }
    return nullptr;
}

void discard_beside(FILE *file, const char *name)
{
    fclose(file);
    remove_file(name);
}

// A read-only file is kept, as orvalinth keeps one, and as Windows itself
// refuses to move a file over one.
int put_in_place(FILE *file, char *name, size_t, const char *target)
{
    const int flushed = fflush(file) == 0;
    const int closed = fclose(file) == 0;
    if (!flushed || !closed) {
        remove_file(name);
        return 0;
    }
    wchar_t from_units[NAME_UNITS];
    wchar_t to_units[NAME_UNITS];
    wchar_t *from_allocated = nullptr;
    wchar_t *to_allocated = nullptr;
    const wchar_t *from = wide_into(name, from_units, &from_allocated);
    const wchar_t *to = wide_into(target, to_units, &to_allocated);
    const DWORD attributes = to != nullptr ? GetFileAttributesW(to) : INVALID_FILE_ATTRIBUTES;
    const int read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    const int moved = from != nullptr && to != nullptr && !read_only &&
                      MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    free(from_allocated);
    free(to_allocated);
    if (!moved)
        remove_file(name);
    return moved ? 1 : -1;
}

int remove_path(const char *path)
{
    wchar_t units[NAME_UNITS];
    wchar_t *allocated = nullptr;
    const wchar_t *wide = wide_into(path, units, &allocated);
    const int removed = wide != nullptr && (DeleteFileW(wide) || RemoveDirectoryW(wide));
    free(allocated);
    return removed;
}

int make_folder(const char *path)
{
    wchar_t units[NAME_UNITS];
    wchar_t *allocated = nullptr;
    const wchar_t *wide = wide_into(path, units, &allocated);
    const int made = wide != nullptr && CreateDirectoryW(wide, nullptr);
    free(allocated);
    return made;
}

int print_name_to_errors(const char *name)
{
    return print_name_to(stderr, name);
}
