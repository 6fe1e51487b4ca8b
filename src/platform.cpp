#include "platform.hpp"

#ifdef _WIN32

#include <io.h>
#include <windows.h>

int is_terminal(FILE *stream)
{
    return _isatty(_fileno(stream));
}

void make_console_immediate()
{
    if (is_terminal(stdout))
        setvbuf(stdout, nullptr, _IONBF, 0);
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
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

int is_terminal(FILE *stream)
{
    return isatty(fileno(stream));
}

void make_console_immediate()
{
    if (is_terminal(stdout))
        setvbuf(stdout, nullptr, _IONBF, 0);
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
