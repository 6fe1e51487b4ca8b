// The Windows test build of the program, orvalinth-faults.exe. This header
// is put ahead of each of the program's sources (-include), so that the calls
// below go to the wrappers of windows_faults.cpp, which can make one fail.
// The released orvalinth.exe is built from the same sources without it.
//
// The environment chooses what fails:
//
//   ORVALINTH_FAULTS="call:nth:error ..."  the nth use of call fails, leaving
//                                          error (errno for the C runtime's
//                                          calls, GetLastError() for the
//                                          system's); "nth+" fails that use
//                                          and every later one
//   ORVALINTH_FAULTS="call:nth:field=value,..."
//                                          the nth use of call is made and
//                                          then gives the staged fields in
//                                          its result (hexadecimal values):
//                                          GetFileInformationByHandle serial
//                                          (32 bits) and index (64 bits);
//                                          GetFileInformationByHandleEx
//                                          serial (64 bits) and id (128 bits,
//                                          its bytes in order); GetFileType
//                                          type; GetFileAttributesW
//                                          attributes; GetFinalPathNameByHandleW
//                                          name (short ASCII, not hex: the
//                                          file a link leads to, which wine
//                                          cannot make); and any of them
//                                          error, the last error it leaves
//   ORVALINTH_FAULT_LOG=path               a line for each failure made,
//                                          "call #n on subject", and each
//                                          result staged, "call #n staged on
//                                          subject"
//
// A call given an invalid handle or no name is logged as well ("call on an
// invalid handle", "call with no name"): the check that should have stopped
// it is missing.
#ifndef ORVALINTH_TESTS_WINDOWS_FAULTS_HPP
#define ORVALINTH_TESTS_WINDOWS_FAULTS_HPP

#include <cstdio>
#include <cstdlib>

#include <io.h>
#include <windows.h>

FILE *fault_wfopen(const wchar_t *name, const wchar_t *mode);
int fault_flsbuf(int c, FILE *stream);
int fault_filbuf(FILE *stream);
size_t fault_fwrite(const void *data, size_t size, size_t count, FILE *stream);
int fault_fputs(const char *text, FILE *stream);
int fault_fflush(FILE *stream);
int fault_fclose(FILE *stream);
void *fault_malloc(size_t size);
void *fault_realloc(void *block, size_t size);
intptr_t fault_get_osfhandle(int fd);
DWORD fault_GetFileType(HANDLE file);
BOOL fault_GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);
BOOL fault_GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                        DWORD size);
HANDLE fault_CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                         DWORD disposition, DWORD flags, HANDLE model);
BOOL fault_CloseHandle(HANDLE handle);
HANDLE fault_GetStdHandle(DWORD which);
BOOL fault_GetConsoleMode(HANDLE console, LPDWORD mode);
BOOL fault_WriteConsoleW(HANDLE console, const void *text, DWORD count, LPDWORD written,
                         LPVOID reserved);
BOOL fault_MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
UINT fault_GetConsoleOutputCP();
BOOL fault_WriteFile(HANDLE file, LPCVOID data, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
DWORD fault_GetFileAttributesW(LPCWSTR name);
DWORD fault_GetFinalPathNameByHandleW(HANDLE file, LPWSTR name, DWORD room, DWORD flags);

#ifndef ORVALINTH_FAULTS_IMPLEMENTATION
#define _wfopen fault_wfopen
#define _flsbuf fault_flsbuf
#define _filbuf fault_filbuf
#define fwrite fault_fwrite
#define fputs fault_fputs
#define fflush fault_fflush
#define fclose fault_fclose
#define malloc fault_malloc
#define realloc fault_realloc
#define _get_osfhandle fault_get_osfhandle
#define GetFileType fault_GetFileType
#define GetFileInformationByHandle fault_GetFileInformationByHandle
#define GetFileInformationByHandleEx fault_GetFileInformationByHandleEx
#define CreateFileW fault_CreateFileW
#define CloseHandle fault_CloseHandle
#define GetStdHandle fault_GetStdHandle
#define GetConsoleMode fault_GetConsoleMode
#define WriteConsoleW fault_WriteConsoleW
#define MoveFileExW fault_MoveFileExW
#define GetConsoleOutputCP fault_GetConsoleOutputCP
#define WriteFile fault_WriteFile
#define GetFileAttributesW fault_GetFileAttributesW
#define GetFinalPathNameByHandleW fault_GetFinalPathNameByHandleW
#endif

#endif
