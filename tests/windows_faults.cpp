// The wrappers of the Windows test build (windows_faults.hpp): each counts
// its uses, fails the one the environment names as the real call fails, and
// logs it with the file it was about. Their counts and names live in statics,
// which only this test build has.

#define ORVALINTH_FAULTS_IMPLEMENTATION
#include "windows_faults.hpp"

#include <cerrno>
#include <cstring>

#include "wide.hpp"

namespace {

// The values index both CALL_NAMES and State::uses, so a new call needs its name at the same place
// in that table. CALLS stays last, as it is the size of both.
enum Call {
    WFOPEN,
    FLSBUF,
    FILBUF,
    FWRITE,
    FPUTS,
    FFLUSH,
    FCLOSE,
    MALLOC,
    GET_OSFHANDLE,
    GET_FILE_TYPE,
    GET_FILE_INFORMATION,
    CREATE_FILE,
    CLOSE_HANDLE,
    GET_STD_HANDLE,
    GET_CONSOLE_MODE,
    WRITE_CONSOLE,
    MOVE_FILE,
    GET_FILE_INFORMATION_EX,
    GET_CONSOLE_OUTPUT_CP,
    WRITE_FILE,
    GET_FILE_ATTRIBUTES,
    GET_FINAL_PATH,
    REALLOC,
    CALLS
};

// These spellings are what a word in ORVALINTH_FAULTS must match exactly, and what the log prints.
const char *const CALL_NAMES[CALLS] = {
    "_wfopen",     "_flsbuf",        "_filbuf",     "fwrite",
    "fputs",       "fflush",         "fclose",      "malloc",
    "_get_osfhandle", "GetFileType", "GetFileInformationByHandle", "CreateFileW",
    "CloseHandle", "GetStdHandle",   "GetConsoleMode", "WriteConsoleW", "MoveFileExW",
    "GetFileInformationByHandleEx", "GetConsoleOutputCP", "WriteFile", "GetFileAttributesW",
    "GetFinalPathNameByHandleW", "realloc"};

// The fields a staged result may give.
enum Field { SERIAL = 1, INDEX = 2, ID = 4, TYPE = 8, LAST_ERROR = 16, ATTRIBUTES = 32, NAME = 64 };

// A failure, or with `fields` set a result staged: the call is made, and
// then the fields it names are given.
struct Fault {
    Call call;
    // Uses are counted from 1, as planned adds to the count before it compares.
    long nth;
    bool onwards;
    // Goes to errno in the wrappers of C runtime calls and to SetLastError in those of the Windows
    // calls.
    long error;
    // Field bits, or 0 for a plain failure; the wrappers tell the two kinds apart by this alone.
    unsigned fields;
    unsigned long long serial;
    unsigned long long index;
    unsigned char id[16];
    unsigned long type;
    unsigned long attributes;
    char name[64];
};

// What a stream or a handle is the file of, for the log.
struct Named {
    // The FILE pointer or the handle value, compared but never owned; null marks a free slot.
    const void *key;
    char name[1024];
};

// Static storage starts it zeroed, and the code relies on that: nothing read, no faults, no uses
// and every Named slot free. All the wrappers share it without a lock.
struct State {
    bool read;
    Fault faults[8];
    int fault_count;
    long uses[CALLS];
    Named streams[16];
    Named handles[16];
};

State state;

// "field=value,..." of a staged result.
void read_staged(char *fields, Fault *fault)
{
    // Works in place, writing a NUL over each ',' and '='. "serial=1F,error=5" sets SERIAL with
    // 0x1F, then LAST_ERROR with 5; after the last field `end` is null and the loop stops.
    for (char *field = fields; field != nullptr && *field != '\0';) {
        char *end = strchr(field, ',');
        if (end != nullptr)
            *end++ = '\0';
        char *value = strchr(field, '=');
        // A piece without '=' ends the reading; the fields before it stay set.
        if (value == nullptr)
            break;
        *value++ = '\0';
        // Numbers are hexadecimal except `error`, which is decimal. An unknown field, a name of 64
        // bytes or more, or an id that is not 32 characters long is passed over and its bit stays
        // clear.
        if (strcmp(field, "serial") == 0)
            fault->fields |= SERIAL, fault->serial = strtoull(value, nullptr, 16);
        else if (strcmp(field, "index") == 0)
            fault->fields |= INDEX, fault->index = strtoull(value, nullptr, 16);
        else if (strcmp(field, "type") == 0)
            fault->fields |= TYPE, fault->type = strtoul(value, nullptr, 16);
        else if (strcmp(field, "attributes") == 0)
            fault->fields |= ATTRIBUTES, fault->attributes = strtoul(value, nullptr, 16);
        else if (strcmp(field, "name") == 0 && strlen(value) < sizeof fault->name)
            fault->fields |= NAME, strcpy(fault->name, value);
        else if (strcmp(field, "error") == 0)
            fault->fields |= LAST_ERROR, fault->error = strtol(value, nullptr, 10);
        else if (strcmp(field, "id") == 0 && strlen(value) == 32) {
            fault->fields |= ID;
            // Two digits make one byte, in the order written: an id that starts "0A1B" gives id[0]
            // = 0x0A and id[1] = 0x1B.
            for (int i = 0; i < 16; ++i) {
                const char pair[3] = {value[2 * i], value[2 * i + 1], '\0'};
                fault->id[i] = static_cast<unsigned char>(strtoul(pair, nullptr, 16));
            }
        }
        field = end;
    }
}

void read_faults()
{
    // Set before the variable is looked up, so that a run without faults asks for it only once.
    state.read = true;
    char wanted[512];
    const DWORD length = GetEnvironmentVariableA("ORVALINTH_FAULTS", wanted, sizeof wanted);
    // The call returns 0 for a missing variable and the size it needs for one that does not fit;
    // either way no fault is set.
    if (length == 0 || length >= sizeof wanted)
        return;
    // The words are split by spaces, so a staged name cannot hold one. read_staged must keep off
    // strtok, whose position in `wanted` is still in use here.
    for (char *word = strtok(wanted, " "); word != nullptr && state.fault_count < 8;
         word = strtok(nullptr, " ")) {
        // A word is call:use:error or call:use:fields. "fwrite:2+:28" fails the second fwrite and
        // all later ones with error 28. Only the first two colons split the word, so a staged name
        // may hold more; a word with fewer is skipped.
        char *nth = strchr(word, ':');
        char *error = nth != nullptr ? strchr(nth + 1, ':') : nullptr;
        if (error == nullptr)
            continue;
        *nth++ = '\0';
        *error++ = '\0';
        for (int call = 0; call < CALLS; ++call) {
            if (strcmp(word, CALL_NAMES[call]) != 0)
                continue;
            // A slot is taken only once the name has matched, so an unknown call uses up none of
            // the eight.
            Fault &fault = state.faults[state.fault_count++];
            fault.call = static_cast<Call>(call);
            // strtol leaves `nth` at the first character after the digits, which is where a '+'
            // would be.
            fault.nth = strtol(nth, &nth, 10);
            fault.onwards = *nth == '+';
            // An '=' anywhere in the last part makes it a staged result; otherwise it is an error
            // number.
            if (strchr(error, '=') != nullptr)
                read_staged(error, &fault);
            else
                fault.error = strtol(error, nullptr, 10);
        }
    }
}

void log_line(const char *line)
{
    wchar_t path[1024];
    const DWORD length = GetEnvironmentVariableW(L"ORVALINTH_FAULT_LOG", path, 1024);
    if (length == 0 || length >= 1024)
        return;
    // Opened for appending alone, so each line lands at the end of what is there, and shared, so
    // another process may log at the same time. The file is opened and closed for each line, which
    // leaves nothing buffered if the program dies.
    HANDLE log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(log, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
    CloseHandle(log);
}

// Counts a use of the call; the failure or the staged result set for that
// use, logged with what it was about, or null.
const Fault *planned(Call call, const char *subject)
{
    // The environment is read at the first counted use, so no wrapper needs a set-up call before
    // it.
    if (!state.read)
        read_faults();
    // The count is per call, not per file: fwrite to two streams in turn gives uses 1 and 2.
    const long use = ++state.uses[call];
    // The first fault that fits wins. With "fwrite:2:28 fwrite:1+:5", use 1 gets error 5, use 2
    // gets 28 and use 3 gets 5 again.
    for (int i = 0; i < state.fault_count; ++i) {
        const Fault &fault = state.faults[i];
        if (fault.call != call || !(use == fault.nth || (fault.onwards && use > fault.nth)))
            continue;
        // Has room for the longest subject, 1023 bytes, with the call's name and count around it.
        // A line reads like "fwrite #2 on out.hex"; an empty subject drops the " on ".
        char line[1200];
        snprintf(line, sizeof line, "%s #%ld%s%s%s\n", CALL_NAMES[call], use,
                 fault.fields != 0 ? " staged" : "", subject[0] != '\0' ? " on " : "", subject);
        log_line(line);
        return &fault;
    }
    return nullptr;
}

// Counts a use of the call; true when it is to fail, with the error it
// leaves.
bool fails(Call call, const char *subject, long *error)
{
    const Fault *fault = planned(call, subject);
    // For a wrapper that asks only this, a staged result is counted and logged, but the real call
    // then goes on unchanged. `error` is written only when true is returned.
    if (fault == nullptr || fault->fields != 0)
        return false;
    *error = fault->error;
    return true;
}

// The last error a staged result leaves, after the real call's.
void stage_last_error(const Fault *fault)
{
    // Without an error field the real call's last error is left as it was.
    if (fault != nullptr && (fault->fields & LAST_ERROR) != 0)
        SetLastError(static_cast<DWORD>(fault->error));
}

// Only reports: the wrappers ignore the answer and go on, so the real call still meets the bad
// handle.
bool invalid(Call call, HANDLE handle)
{
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
        return false;
    char line[100];
    snprintf(line, sizeof line, "%s on an invalid handle\n", CALL_NAMES[call]);
    log_line(line);
    return true;
}

// Keeps a null name from utf8_name, which measures it with wcslen. The wrappers then pass the null
// to the real call, and that use is not counted.
bool nameless(Call call, const wchar_t *name)
{
    if (name != nullptr)
        return false;
    char line[100];
    snprintf(line, sizeof line, "%s with no name\n", CALL_NAMES[call]);
    log_line(line);
    return true;
}

// Takes the first slot that is free or already the key's. When all 16 are taken by others the name
// is dropped, and recalled gives its general wording instead.
void remember(Named *table, const void *key, const char *name)
{
    for (int i = 0; i < 16; ++i) {
        if (table[i].key == nullptr || table[i].key == key) {
            table[i].key = key;
            snprintf(table[i].name, sizeof table[i].name, "%s", name);
            return;
        }
    }
}

void forget(Named *table, const void *key)
{
    // Does not stop at the first match, as a key can sit in two slots: if it is in slot 3 and slot
    // 1 becomes free, remembering it again fills slot 1 and leaves slot 3 behind.
    for (int i = 0; i < 16; ++i)
        if (table[i].key == key)
            table[i].key = nullptr;
}

const char *recalled(const Named *table, const void *key, const char *otherwise)
{
    for (int i = 0; i < 16; ++i)
        if (table[i].key == key)
            return table[i].name;
    return otherwise;
}

const char *stream_name(FILE *stream)
{
    // The standard streams are not opened through fault_wfopen, so they are told by their pointers
    // and not by the table.
    if (stream == stdout)
        return "standard output";
    if (stream == stdin)
        return "standard input";
    if (stream == stderr)
        return "standard error";
    return recalled(state.streams, stream, "a stream");
}

const char *handle_name(HANDLE handle)
{
    return recalled(state.handles, handle, "a handle");
}

void utf8_name(const wchar_t *wide, char *name)
{
    const size_t units = wcslen(wide);
    // `name` must have 1024 bytes, as the callers' buffers do. A unit takes at most three bytes,
    // plus the NUL: 341 units need 1024 and fit, 342 would need 1027.
    if (units * 3 + 1 > 1024) {
        strcpy(name, "a long name");
        return;
    }
    utf8_from_utf16(wide, units, name);
}

// A stream's write failed as the C runtime's does: its error indicator set,
// what its buffer held thrown away.
void write_failed(FILE *stream, long error)
{
    errno = static_cast<int>(error);
    stream->_flag |= _IOERR;
    // With _ptr back at _base a later flush finds nothing to write, and with _cnt at 0 the next
    // putc has to go through _flsbuf.
    stream->_ptr = stream->_base;
    stream->_cnt = 0;
}

}  // namespace

FILE *fault_wfopen(const wchar_t *name, const wchar_t *mode)
{
    if (nameless(WFOPEN, name))
        return _wfopen(name, mode);
    char utf8[1024];
    utf8_name(name, utf8);
    long error = 0;
    if (fails(WFOPEN, utf8, &error)) {
        errno = static_cast<int>(error);
        return nullptr;
    }
    FILE *stream = _wfopen(name, mode);
    if (stream != nullptr)
        remember(state.streams, stream, utf8);
    return stream;
}

int fault_flsbuf(int c, FILE *stream)
{
    long error = 0;
    if (fails(FLSBUF, stream_name(stream), &error)) {
        write_failed(stream, error);
        return EOF;
    }
    return _flsbuf(c, stream);
}

int fault_filbuf(FILE *stream)
{
    long error = 0;
    if (fails(FILBUF, stream_name(stream), &error)) {
        errno = static_cast<int>(error);
        // EOF is also what the end of the file gives; only this flag lets ferror tell the failure
        // from it.
        stream->_flag |= _IOERR;
        stream->_cnt = 0;
        return EOF;
    }
    return _filbuf(stream);
}

size_t fault_fwrite(const void *data, size_t size, size_t count, FILE *stream)
{
    long error = 0;
    if (fails(FWRITE, stream_name(stream), &error)) {
        write_failed(stream, error);
        return 0;
    }
    return fwrite(data, size, count, stream);
}

int fault_fputs(const char *text, FILE *stream)
{
    long error = 0;
    if (fails(FPUTS, stream_name(stream), &error)) {
        write_failed(stream, error);
        return EOF;
    }
    return fputs(text, stream);
}

int fault_fflush(FILE *stream)
{
    long error = 0;
    if (fails(FFLUSH, stream_name(stream), &error)) {
        write_failed(stream, error);
        return EOF;
    }
    return fflush(stream);
}

// The stream is closed either way, as a close that fails still ends it.
int fault_fclose(FILE *stream)
{
    long error = 0;
    // The name is looked up and logged before forget drops it.
    const bool failed = fails(FCLOSE, stream_name(stream), &error);
    forget(state.streams, stream);
    const int result = fclose(stream);
    if (!failed)
        return result;
    // Set after the real fclose, which may change errno itself.
    errno = static_cast<int>(error);
    return EOF;
}

void *fault_malloc(size_t size)
{
    long error = 0;
    if (fails(MALLOC, "", &error)) {
        errno = static_cast<int>(error);
        return nullptr;
    }
    return malloc(size);
}

void *fault_realloc(void *block, size_t size)
{
    long error = 0;
    // As with a real failure, `block` is neither freed nor moved and still belongs to the caller.
    if (fails(REALLOC, "", &error)) {
        errno = static_cast<int>(error);
        return nullptr;
    }
    return realloc(block, size);
}

intptr_t fault_get_osfhandle(int fd)
{
    const char *name = fd == 0 ? "standard input" : fd == 1 ? "standard output" : "a descriptor";
    // A stream that fault_wfopen remembered gives its file's name, even if it has descriptor 0 or
    // 1.
    for (const Named &stream : state.streams)
        if (stream.key != nullptr && _fileno(static_cast<FILE *>(const_cast<void *>(stream.key))) == fd)
            name = stream.name;
    long error = 0;
    if (fails(GET_OSFHANDLE, name, &error)) {
        errno = static_cast<int>(error);
        return -1;
    }
    const intptr_t handle = _get_osfhandle(fd);
    // Passes the stream's name on to its handle, so that later calls on the handle are logged with
    // the file.
    if (handle != -1)
        remember(state.handles, reinterpret_cast<HANDLE>(handle), name);
    return handle;
}

DWORD fault_GetFileType(HANDLE file)
{
    invalid(GET_FILE_TYPE, file);
    const Fault *fault = planned(GET_FILE_TYPE, handle_name(file));
    // planned is asked instead of fails because this result can be staged too; no fields means a
    // plain failure. The last error is set after planned, as writing the log may change it.
    if (fault != nullptr && fault->fields == 0) {
        SetLastError(static_cast<DWORD>(fault->error));
        return FILE_TYPE_UNKNOWN;
    }
    DWORD type = GetFileType(file);
    // "type=2" makes any file look like a character device, whatever the real call found.
    if (fault != nullptr && (fault->fields & TYPE) != 0)
        type = static_cast<DWORD>(fault->type);
    stage_last_error(fault);
    return type;
}

BOOL fault_GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
{
    invalid(GET_FILE_INFORMATION, file);
    const Fault *fault = planned(GET_FILE_INFORMATION, handle_name(file));
    if (fault != nullptr && fault->fields == 0) {
        SetLastError(static_cast<DWORD>(fault->error));
        return FALSE;
    }
    const BOOL answered = GetFileInformationByHandle(file, info);
    // Only a real answer is altered; after a failure `info` holds nothing to build on.
    if (answered && fault != nullptr) {
        // This structure has room for the low 32 bits of the serial only; the Ex call below takes
        // all 64.
        if ((fault->fields & SERIAL) != 0)
            info->dwVolumeSerialNumber = static_cast<DWORD>(fault->serial);
        // "index=100000002" is split into a high half of 1 and a low half of 2.
        if ((fault->fields & INDEX) != 0) {
            info->nFileIndexHigh = static_cast<DWORD>(fault->index >> 32);
            info->nFileIndexLow = static_cast<DWORD>(fault->index & 0xFFFFFFFF);
        }
    }
    stage_last_error(fault);
    return answered;
}

BOOL fault_GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                        DWORD size)
{
    invalid(GET_FILE_INFORMATION_EX, file);
    const Fault *fault = planned(GET_FILE_INFORMATION_EX, handle_name(file));
    if (fault != nullptr && fault->fields == 0) {
        SetLastError(static_cast<DWORD>(fault->error));
        return FALSE;
    }
    const BOOL answered = GetFileInformationByHandleEx(file, kind, info, size);
    // `info` is a FILE_ID_INFO only for this class and with enough room; for other classes the
    // real answer stays as it is.
    if (answered && fault != nullptr && kind == FileIdInfo && size >= sizeof(FILE_ID_INFO)) {
        FILE_ID_INFO *id = static_cast<FILE_ID_INFO *>(info);
        if ((fault->fields & SERIAL) != 0)
            id->VolumeSerialNumber = fault->serial;
        if ((fault->fields & ID) != 0)
            memcpy(id->FileId.Identifier, fault->id, sizeof fault->id);
    }
    stage_last_error(fault);
    return answered;
}

HANDLE fault_CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                         DWORD disposition, DWORD flags, HANDLE model)
{
    if (nameless(CREATE_FILE, name))
        return CreateFileW(name, access, share, security, disposition, flags, model);
    char utf8[1024];
    utf8_name(name, utf8);
    long error = 0;
    if (fails(CREATE_FILE, utf8, &error)) {
        SetLastError(static_cast<DWORD>(error));
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = CreateFileW(name, access, share, security, disposition, flags, model);
    if (handle != INVALID_HANDLE_VALUE)
        remember(state.handles, handle, utf8);
    return handle;
}

BOOL fault_CloseHandle(HANDLE handle)
{
    invalid(CLOSE_HANDLE, handle);
    long error = 0;
    const bool failed = fails(CLOSE_HANDLE, handle_name(handle), &error);
    // Dropped before the close, since Windows may give the same value to the next handle opened.
    forget(state.handles, handle);
    const BOOL closed = CloseHandle(handle);
    if (!failed)
        return closed;
    SetLastError(static_cast<DWORD>(error));
    return FALSE;
}

HANDLE fault_GetStdHandle(DWORD which)
{
    const char *name = which == STD_OUTPUT_HANDLE  ? "standard output"
                       : which == STD_INPUT_HANDLE ? "standard input"
                                                   : "standard error";
    long error = 0;
    if (fails(GET_STD_HANDLE, name, &error)) {
        SetLastError(static_cast<DWORD>(error));
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = GetStdHandle(which);
    // Null means there is no such standard handle, and as a key it would mark a free slot, so it
    // is not remembered.
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
        remember(state.handles, handle, name);
    return handle;
}

BOOL fault_GetConsoleMode(HANDLE console, LPDWORD mode)
{
    invalid(GET_CONSOLE_MODE, console);
    long error = 0;
    if (fails(GET_CONSOLE_MODE, handle_name(console), &error)) {
        SetLastError(static_cast<DWORD>(error));
        return FALSE;
    }
    return GetConsoleMode(console, mode);
}

BOOL fault_WriteConsoleW(HANDLE console, const void *text, DWORD count, LPDWORD written,
                         LPVOID reserved)
{
    invalid(WRITE_CONSOLE, console);
    long error = 0;
    if (fails(WRITE_CONSOLE, handle_name(console), &error)) {
        SetLastError(static_cast<DWORD>(error));
        // Callers that look at the count see that nothing was written.
        if (written != nullptr)
            *written = 0;
        return FALSE;
    }
    return WriteConsoleW(console, text, count, written, reserved);
}

BOOL fault_MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    // Both names are checked, but faults are logged with the target's name alone.
    if (nameless(MOVE_FILE, from) || nameless(MOVE_FILE, to))
        return MoveFileExW(from, to, flags);
    char utf8[1024];
    utf8_name(to, utf8);
    long error = 0;
    if (fails(MOVE_FILE, utf8, &error)) {
        SetLastError(static_cast<DWORD>(error));
        return FALSE;
    }
    return MoveFileExW(from, to, flags);
}

UINT fault_GetConsoleOutputCP()
{
    long error = 0;
    if (fails(GET_CONSOLE_OUTPUT_CP, "", &error)) {
        SetLastError(static_cast<DWORD>(error));
        // 0 is how the real call reports failure.
        return 0;
    }
    return GetConsoleOutputCP();
}

BOOL fault_WriteFile(HANDLE file, LPCVOID data, DWORD count, LPDWORD written, LPOVERLAPPED overlapped)
{
    invalid(WRITE_FILE, file);
    long error = 0;
    if (fails(WRITE_FILE, handle_name(file), &error)) {
        SetLastError(static_cast<DWORD>(error));
        if (written != nullptr)
            *written = 0;
        return FALSE;
    }
    return WriteFile(file, data, count, written, overlapped);
}

DWORD fault_GetFileAttributesW(LPCWSTR name)
{
    if (nameless(GET_FILE_ATTRIBUTES, name))
        return GetFileAttributesW(name);
    char utf8[1024];
    utf8_name(name, utf8);
    const Fault *fault = planned(GET_FILE_ATTRIBUTES, utf8);
    if (fault != nullptr && fault->fields == 0) {
        SetLastError(static_cast<DWORD>(fault->error));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = GetFileAttributesW(name);
    // Replaces the answer even where the real call failed, so the file need not exist:
    // "attributes=10" shows a directory.
    if (fault != nullptr && (fault->fields & ATTRIBUTES) != 0)
        attributes = static_cast<DWORD>(fault->attributes);
    stage_last_error(fault);
    return attributes;
}

// A staged name stands for the one a link leads to, which wine cannot make.
DWORD fault_GetFinalPathNameByHandleW(HANDLE file, LPWSTR name, DWORD room, DWORD flags)
{
    invalid(GET_FINAL_PATH, file);
    const Fault *fault = planned(GET_FINAL_PATH, handle_name(file));
    if (fault != nullptr && fault->fields == 0) {
        SetLastError(static_cast<DWORD>(fault->error));
        return 0;
    }
    DWORD units = GetFinalPathNameByHandleW(file, name, room, flags);
    if (fault != nullptr && (fault->fields & NAME) != 0) {
        units = 0;
        // Stops one short of `room` to leave a place for the NUL: "abcd" with a room of 4 gives
        // "abc" and returns 3. As in a real success, the count leaves out the NUL.
        while (fault->name[units] != '\0' && units + 1 < room) {
            name[units] = static_cast<wchar_t>(fault->name[units]);
            ++units;
        }
        name[units] = L'\0';
    }
    stage_last_error(fault);
    return units;
}
