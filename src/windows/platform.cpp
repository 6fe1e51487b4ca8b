// The platform layer on Windows: names are UTF-16, carried as UTF-8, and a
// file is known by its volume serial number and file index.

#include "platform.hpp"

#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "wide.hpp"

int is_terminal(FILE *stream)
{
    return _isatty(_fileno(stream));
}

// The UTF-16 of a name, lone surrogates included, or null where memory ran
// out.  The caller frees it.
static wchar_t *wide_name(const char *name)
{
    wchar_t *wide = static_cast<wchar_t *>(malloc((strlen(name) + 1) * sizeof(wchar_t)));
    if (wide != nullptr && utf16_from_utf8(name, wide) < 0) {
        free(wide);
        return nullptr;
    }
    return wide;
}

FILE *open_file(const char *path, const char *mode)
{
    wchar_t wide_mode[8];
    size_t i = 0;
    for (; mode[i] != '\0' && i + 1 < sizeof wide_mode / sizeof *wide_mode; ++i)
        wide_mode[i] = static_cast<wchar_t>(mode[i]);
    wide_mode[i] = L'\0';
    wchar_t *wide = wide_name(path);
    if (wide == nullptr)
        return nullptr;
    FILE *stream = _wfopen(wide, wide_mode);
    free(wide);
    return stream;
}

// The C runtime would hand a console the bytes of UTF-8 one at a time, in
// its code page: a console gets the characters themselves.
static int print_to_console(const char *name)
{
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
        return 0;
    wchar_t *wide = wide_name(name);
    if (wide == nullptr)
        return 0;
    // After what the program printed before it.
    fflush(stdout);
    DWORD left = static_cast<DWORD>(wcslen(wide));
    const wchar_t *next = wide;
    DWORD written = 0;
    while (left > 0 && WriteConsoleW(console, next, left, &written, nullptr) && written > 0) {
        next += written;
        left -= written;
    }
    free(wide);
    return 1;
}

// Elsewhere a name goes out in UTF-8; a lone surrogate, which UTF-8 cannot
// hold, as the replacement character U+FFFD.
void print_name(const char *name)
{
    if (print_to_console(name))
        return;
    const char *start = name;
    for (const char *c = name; *c != '\0'; ++c) {
        const unsigned char lead = static_cast<unsigned char>(c[0]);
        const unsigned char next = static_cast<unsigned char>(c[1]);
        if (lead == 0xED && next >= 0xA0 && next <= 0xBF && c[2] != '\0') {
            fwrite(start, 1, static_cast<size_t>(c - start), stdout);
            fputs("\xEF\xBF\xBD", stdout);
            c += 2;
            start = c + 1;
        }
    }
    fputs(start, stdout);
}

int run_with_utf8_arguments(int argc, wchar_t **argv, int (*run)(int, char **))
{
    size_t room = 0;
    for (int i = 0; i < argc; ++i)
        room += wcslen(argv[i]) * 3 + 1;
    char **utf8 = static_cast<char **>(malloc((argc + 1) * sizeof(char *) + room));
    if (utf8 == nullptr)
        return 1;
    char *next = reinterpret_cast<char *>(utf8 + argc + 1);
    for (int i = 0; i < argc; ++i) {
        utf8[i] = next;
        next += utf8_from_utf16(argv[i], wcslen(argv[i]), next) + 1;
    }
    utf8[argc] = nullptr;
    const int status = run(argc, utf8);
    free(utf8);
    return status;
}

// The C runtime keeps descriptors 0 to 2 taken even when the process was
// given no handle for them, and writing to such a one fails: nothing to do.
int prepare_standard_streams()
{
    return 1;
}

static HANDLE stream_handle(FILE *stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// 1 for a file on a disk, with its information; 0 for a device or a pipe;
// -1 when that cannot be told.
static int disk_file_information(HANDLE h, BY_HANDLE_FILE_INFORMATION *info)
{
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD type = GetFileType(h);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return -1;
    if (type != FILE_TYPE_DISK)
        return 0;
    return GetFileInformationByHandle(h, info) ? 1 : -1;
}

int is_directory(FILE *stream)
{
    BY_HANDLE_FILE_INFORMATION info;
    const int disk = disk_file_information(stream_handle(stream), &info);
    if (disk <= 0)
        return disk;  // a device or a pipe is no folder
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
}

// st_ino is always 0 here: a file's identity is its volume serial number and
// file index, read from an open handle.  Only a disk file can be emptied by
// opening the output, and only a disk file can be it.
int is_same_file(FILE *stream, const char *path)
{
    BY_HANDLE_FILE_INFORMATION opened;
    const int disk = disk_file_information(stream_handle(stream), &opened);
    if (disk <= 0)
        return disk;
    wchar_t *wide = wide_name(path);
    if (wide == nullptr)
        return -1;
    HANDLE h = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const DWORD why = GetLastError();
    free(wide);
    if (h == INVALID_HANDLE_VALUE)
        return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? 0 : -1;
    BY_HANDLE_FILE_INFORMATION named;
    const int same = disk_file_information(h, &named);
    CloseHandle(h);
    if (same <= 0)
        return same;
    return opened.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           opened.nFileIndexHigh == named.nFileIndexHigh &&
           opened.nFileIndexLow == named.nFileIndexLow;
}
