#include "platform.hpp"

#ifdef _WIN32

#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "wide.hpp"

int is_terminal(FILE *stream)
{
    return _isatty(_fileno(stream));
}

// The UTF-16 of a name, or null where it cannot be had exactly (a lone
// surrogate when `exact` is set): such a name opens nothing rather than a
// look-alike.  The caller frees it.
static wchar_t *wide_name(const char *name, int exact)
{
    wchar_t *wide = static_cast<wchar_t *>(malloc((strlen(name) + 1) * sizeof(wchar_t)));
    if (wide != nullptr && utf16_from_utf8(name, wide, exact) < 0) {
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
    wchar_t *wide = wide_name(path, 1);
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
    wchar_t *wide = wide_name(name, 0);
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

static int file_info(HANDLE h, BY_HANDLE_FILE_INFORMATION *info)
{
    return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, info) != 0;
}

static HANDLE stream_handle(FILE *stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

int is_directory(FILE *stream)
{
    BY_HANDLE_FILE_INFORMATION info;
    return file_info(stream_handle(stream), &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// st_ino is always 0 here: a file's identity is its volume serial number and
// file index, read from an open handle.
int is_same_file(FILE *stream, const char *path)
{
    BY_HANDLE_FILE_INFORMATION opened;
    if (!file_info(stream_handle(stream), &opened))
        return 0;
    wchar_t *wide = wide_name(path, 1);
    if (wide == nullptr)
        return 0;
    HANDLE h = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    free(wide);
    BY_HANDLE_FILE_INFORMATION named;
    int found = file_info(h, &named);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return found && opened.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           opened.nFileIndexHigh == named.nFileIndexHigh &&
           opened.nFileIndexLow == named.nFileIndexLow;
}

#else

#include <sys/stat.h>
#include <unistd.h>

FILE *open_file(const char *path, const char *mode)
{
    return fopen(path, mode);
}

int is_terminal(FILE *stream)
{
    return isatty(fileno(stream));
}

int is_directory(FILE *stream)
{
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode);
}

int is_same_file(FILE *stream, const char *path)
{
    struct stat opened;
    struct stat named;
    return fstat(fileno(stream), &opened) == 0 && stat(path, &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

#endif

void make_console_immediate()
{
    if (is_terminal(stdout))
        setvbuf(stdout, nullptr, _IONBF, 0);
}
