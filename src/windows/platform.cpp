// The platform layer on Windows: names are UTF-16, carried as UTF-8, and a
// file is known by its volume serial number and file id.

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

// The C runtime would hand a console the bytes of UTF-8 one at a time, to
// be read in its code page: a console gets the characters themselves.
// Returns 1 when all of the name was shown, 0 when the console refused some
// of it, and -1 when the console's own calls could not be had.
static int print_to_console(const char *name, FILE *stream)
{
    HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    if (console == INVALID_HANDLE_VALUE || console == nullptr || !GetConsoleMode(console, &mode))
        return -1;
    wchar_t *wide = wide_name(name);
    if (wide == nullptr)
        return -1;
    // After what the program printed before it.
    fflush(stream);
    DWORD left = static_cast<DWORD>(wcslen(wide));
    const wchar_t *next = wide;
    DWORD written = 0;
    while (left > 0 && WriteConsoleW(console, next, left, &written, nullptr) && written > 0) {
        next += written;
        left -= written;
    }
    free(wide);
    return left == 0 ? 1 : 0;
}

// One character in a code page, no look-alike: 0 where the page lacks it.
static int in_code_page(UINT page, const wchar_t *units, int count, char *bytes, int room)
{
    // These two pages hold every character, and take no flags.
    if (page == CP_UTF8 || page == CP_UTF7)
        return WideCharToMultiByte(page, 0, units, count, bytes, room, nullptr, nullptr);
    BOOL lacked = FALSE;
    const int length = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, units, count, bytes, room,
                                           nullptr, &lacked);
    return lacked ? 0 : length;
}

// Bytes straight to a console's handle, which reads them in its code page;
// the C runtime would read them in its own first. 0 when they were refused.
static int write_to_handle(HANDLE console, const char *bytes, DWORD length)
{
    DWORD written = 0;
    while (length > 0 && WriteFile(console, bytes, length, &written, nullptr) && written > 0) {
        bytes += written;
        length -= written;
    }
    return length == 0;
}

// A console that cannot be given characters reads bytes in its own code
// page, so the name goes in that page, with ? for a character it lacks; with
// no page to be had, every character but ASCII is one it lacks. No memory
// is needed, since that may be what ran out. 0 when the console refused it.
static int print_in_code_page(const char *name, FILE *stream)
{
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (console == INVALID_HANDLE_VALUE)
        return 0;
    fflush(stream);
    const UINT page = GetConsoleOutputCP();
    char pending[256];
    DWORD used = 0;
    int shown = 1;
    const char *next = name;
    while (*next != '\0' && shown) {
        wchar_t units[2];
        const int count = next_utf16(&next, units);
        const bool lone = count == 1 && units[0] >= 0xD800 && units[0] < 0xE000;
        char *bytes = pending + used;
        int length = 0;
        if (count > 0 && !lone && page != 0)
            length = in_code_page(page, units, count, bytes, 8);
        else if (count == 1 && units[0] < 0x80)
            bytes[0] = static_cast<char>(units[0]), length = 1;
        if (length <= 0)
            bytes[0] = '?', length = 1;
        used += static_cast<DWORD>(length);
        if (used + 8 > sizeof pending || *next == '\0') {
            shown = write_to_handle(console, pending, used);
            used = 0;
        }
    }
    return shown;
}

// Elsewhere a name goes out in UTF-8; a lone surrogate, which UTF-8 cannot
// hold, as the replacement character U+FFFD.
static void print_in_utf8(const char *name, FILE *stream)
{
    const char *start = name;
    for (const char *c = name; *c != '\0'; ++c) {
        const unsigned char lead = static_cast<unsigned char>(c[0]);
        const unsigned char next = static_cast<unsigned char>(c[1]);
        if (lead == 0xED && next >= 0xA0 && next <= 0xBF && c[2] != '\0') {
            fwrite(start, 1, static_cast<size_t>(c - start), stream);
            fputs("\xEF\xBF\xBD", stream);
            c += 2;
            start = c + 1;
        }
    }
    fputs(start, stream);
}

int print_name_to(FILE *stream, const char *name)
{
    const int shown = print_to_console(name, stream);
    if (shown >= 0)
        return shown;
    if (_isatty(_fileno(stream)))
        return print_in_code_page(name, stream);
    print_in_utf8(name, stream);
    return 1;
}

int print_name(const char *name)
{
    return print_name_to(stdout, name);
}

char **utf8_arguments(int argc, wchar_t **argv)
{
    size_t room = 0;
    for (int i = 0; i < argc; ++i)
        room += wcslen(argv[i]) * 3 + 1;
    char **utf8 = static_cast<char **>(malloc((argc + 1) * sizeof(char *) + room));
    if (utf8 == nullptr)
        return nullptr;
    char *next = reinterpret_cast<char *>(utf8 + argc + 1);
    for (int i = 0; i < argc; ++i) {
        utf8[i] = next;
        next += utf8_from_utf16(argv[i], wcslen(argv[i]), next) + 1;
    }
    utf8[argc] = nullptr;
    return utf8;
}

int run_with_utf8_arguments(int argc, wchar_t **argv, int (*run)(int, char **))
{
    char **utf8 = utf8_arguments(argc, argv);
    if (utf8 == nullptr)
        return 1;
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

// 1 for a file on a disk, 0 for a device or a pipe, -1 when that cannot be
// told.  A type Windows does not know, with no error, is no disk file.
static int disk_file(HANDLE h)
{
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD type = GetFileType(h);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return -1;
    return type == FILE_TYPE_DISK ? 1 : 0;
}

int is_directory(FILE *stream)
{
    const HANDLE h = stream_handle(stream);
    const int disk = disk_file(h);
    if (disk <= 0)
        return disk;  // a device or a pipe is no folder
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return -1;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
}

// Who a file is: its volume serial number and file id, as FileIdInfo gives
// them, or else as the older call does, whose 64-bit index ReFS does not
// keep unique.  Both files are read the same way, so that the two kinds are
// never compared with each other: 1 when they are the same file, 0 when
// not, -1 when neither way answers for both.
static int same_identity(HANDLE a, HANDLE b)
{
    FILE_ID_INFO id_a, id_b;
    if (GetFileInformationByHandleEx(a, FileIdInfo, &id_a, sizeof id_a) &&
        GetFileInformationByHandleEx(b, FileIdInfo, &id_b, sizeof id_b))
        return id_a.VolumeSerialNumber == id_b.VolumeSerialNumber &&
               memcmp(id_a.FileId.Identifier, id_b.FileId.Identifier,
                      sizeof id_a.FileId.Identifier) == 0;
    BY_HANDLE_FILE_INFORMATION info_a, info_b;
    if (!GetFileInformationByHandle(a, &info_a) || !GetFileInformationByHandle(b, &info_b))
        return -1;
    return info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
           info_a.nFileIndexHigh == info_b.nFileIndexHigh &&
           info_a.nFileIndexLow == info_b.nFileIndexLow;
}

// st_ino is always 0 here: a file's identity is read from an open handle.
// Only a disk file can be emptied by opening the output, and only a disk
// file can be it.
int is_same_file(FILE *stream, const char *path)
{
    const HANDLE opened = stream_handle(stream);
    const int disk = disk_file(opened);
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
    int same = disk_file(h);
    if (same > 0)
        same = same_identity(opened, h);
    CloseHandle(h);
    return same;
}
