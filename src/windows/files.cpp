// Whole-file output on Windows: a new file beside the output, moved over it
// once it is complete. Names are UTF-16, carried as UTF-8.

#include "platform.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wide.hpp"

namespace {

// The UTF-16 of a name, or null; the caller frees it.
wchar_t *wide_of(const char *name)
{
    wchar_t *wide = static_cast<wchar_t *>(malloc((strlen(name) + 1) * sizeof(wchar_t)));
    if (wide != nullptr && utf16_from_utf8(name, wide) < 0) {
        free(wide);
        return nullptr;
    }
    return wide;
}

}  // namespace

FILE *create_beside(const char *path, char *name, size_t room)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int n = snprintf(name, room, "%s.%lu-%d.tmp", path,
                               static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        if (n < 0 || static_cast<size_t>(n) >= room)
            return nullptr;
        wchar_t *wide = wide_of(name);
        if (wide == nullptr)
            return nullptr;
        HANDLE h = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        const DWORD why = GetLastError();
        free(wide);
        if (h != INVALID_HANDLE_VALUE) {
            const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
            FILE *file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
            if (file == nullptr) {
                if (fd >= 0)
                    _close(fd);
                else
                    CloseHandle(h);
                remove_path(name);
            }
            return file;
        }
        if (why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS)
            return nullptr;
    }
    return nullptr;
}

int replace_file(const char *from, const char *to)
{
    wchar_t *wide_from = wide_of(from);
    wchar_t *wide_to = wide_of(to);
    const int moved = wide_from != nullptr && wide_to != nullptr &&
                      MoveFileExW(wide_from, wide_to,
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    free(wide_from);
    free(wide_to);
    return moved;
}

int is_replaceable(const char *path)
{
    wchar_t *wide = wide_of(path);
    if (wide == nullptr)
        return -1;
    HANDLE h = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const DWORD why = GetLastError();
    free(wide);
    if (h == INVALID_HANDLE_VALUE)
        return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? 1 : -1;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD type = GetFileType(h);
    const int disk = type == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 1 : 0;
}

int remove_path(const char *path)
{
    wchar_t *wide = wide_of(path);
    if (wide == nullptr)
        return 0;
    const int removed = DeleteFileW(wide) || RemoveDirectoryW(wide);
    free(wide);
    return removed;
}

int make_folder(const char *path)
{
    wchar_t *wide = wide_of(path);
    const int made = wide != nullptr && CreateDirectoryW(wide, nullptr);
    free(wide);
    return made;
}

int print_name_to_errors(const char *name)
{
    return print_name_to(stderr, name);
}
