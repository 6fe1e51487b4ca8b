// The program when the system fails it: a call made to fail (by strace on
// POSIX, by the test build of the program on Windows), a standard descriptor
// closed, a console reader gone. Each row is the folder before, the command
// line, the console text, the exit status, the folder after and the calls
// its fault log must show made to fail. No failure may empty the input,
// change an output it should not touch, or end in a status that hides it.

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "table.hpp"

namespace {

// strace's log of a run, where the harness reads what was injected.
const std::string LOG = std::string("../") + FAULT_LOG;

// The stat-family calls, fstat of a descriptor included: glibc makes each of
// them a newfstatat, or on a 32-bit system, where its files are large, a
// statx; there fcntl is fcntl64, and every open says O_LARGEFILE.
const std::string STATS = "%stat,%fstat";
const bool WORD_32 = sizeof(long) == 4;
const std::string STAT_CALL = WORD_32 ? "statx" : "newfstatat";
const std::string FCNTL = WORD_32 ? "fcntl64" : "fcntl";
const std::string LARGE = WORD_32 ? "|O_LARGEFILE" : "";

// The nth of `calls` that touches `path`, by name or by descriptor, fails
// with `error`: counted among those calls only, so the C library's own calls
// at start do not shift it. The log must show that one call made to fail.
Setup failing(const std::string &calls, const std::string &path, int nth,
              const std::string &error)
{
    Setup setup;
    // A sanitized build's leak check cannot run under a tracer.
    setup.wrapper = {"strace", "-f", "-o", LOG, "--quiet=attach,exit,path-resolution", "-E",
                     "ASAN_OPTIONS=detect_leaks=0", "-P", path, "-e", "trace=" + calls, "-e",
                     "inject=" + calls + ":error=" + error + ":when=" + std::to_string(nth)};
    setup.injected = {calls == STATS ? STAT_CALL : calls};
    return setup;
}

Setup piped(Console console)
{
    Setup setup;
    setup.console = console;
    return setup;
}

Setup closed(std::vector<int> descriptors)
{
    Setup setup;
    setup.closed = descriptors;
    return setup;
}

// The run under a file-size limit of `bytes`, its console text to a pipe
// (which the limit does not touch) or to a file (which it does).
Setup size_limited(int bytes, Console console)
{
    const std::string limit = std::to_string(bytes);
    Setup setup;
    setup.console = console;
    setup.wrapper = {"prlimit", "--fsize=" + limit + ":" + limit};
    return setup;
}

// The nth setting of a signal's disposition fails. The sanitizers' own
// handlers are left out, so that the count is the program's.
Setup failing_signal(int nth)
{
    Setup setup;
    setup.wrapper = {"strace", "-f", "-o", LOG, "--quiet=attach,exit", "-E",
                     "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0",
                     "-e", "trace=rt_sigaction", "-e",
                     "inject=rt_sigaction:error=EINVAL:when=" + std::to_string(nth)};
    setup.injected = {"rt_sigaction"};
    return setup;
}

// The Windows test build of the program with one or more calls made to fail
// (windows_faults.hpp), each "call:nth:error"; its log must show exactly the
// `injected` calls, "call #n on subject".
std::string fault(const std::string &call, int nth, int error)
{
    return call + ":" + std::to_string(nth) + ":" + std::to_string(error);
}

// A call's result staged (windows_faults.hpp): the call is made, then gives
// the fields, "field=value,...".
std::string staged(const std::string &call, int nth, const std::string &fields)
{
    return call + ":" + std::to_string(nth) + ":" + fields;
}

Setup faulty(const std::string &faults, std::vector<std::string> injected)
{
    Setup setup;
    setup.faults = faults;
    setup.injected = std::move(injected);
    return setup;
}

// GetLastError() values, named as windows.h names them.
const int ERROR_FILE_NOT_FOUND_ = 2;
const int ERROR_PATH_NOT_FOUND_ = 3;
const int ERROR_ACCESS_DENIED_ = 5;
const int ERROR_INVALID_HANDLE_ = 6;
const int ERROR_SHARING_VIOLATION_ = 32;
const int ERROR_INVALID_PARAMETER_ = 87;

// Which use of a call each step of a Windows run is, as the test build
// counts them. The folder check and the guard each ask GetFileType, the
// folder check then GetFileInformationByHandle; the guard asks FileIdInfo of
// the input and of the output, and only where that fails the older call of
// both, as its second and third uses.
const int WIN_FOLDER_CHECK = 1;  // GetFileType, GetFileInformationByHandle, _get_osfhandle
const int WIN_GUARD_INPUT = 2;   // GetFileType, GetFileInformationByHandle, _get_osfhandle
const int WIN_GUARD_OUTPUT = 3;  // GetFileType, GetFileInformationByHandle
const int WIN_ID_INPUT = 1;      // GetFileInformationByHandleEx
const int WIN_ID_OUTPUT = 2;     // GetFileInformationByHandleEx
// malloc: the arguments, the input's name, the guard's name of the output,
// the output's name.
const int WIN_ARGUMENTS_MEMORY = 1;
const int WIN_INPUT_NAME_MEMORY = 2;
const int WIN_GUARD_NAME_MEMORY = 3;
const int WIN_OUTPUT_NAME_MEMORY = 4;
// _wfopen opens the input, then the output; CreateFileW is the guard's open
// of the output.
const int WIN_INPUT_OPEN = 1;
const int WIN_OUTPUT_OPEN = 2;
const int WIN_GUARD_OPEN = 1;
// fflush and fclose: the output's, the input's close, standard output's.
const int WIN_OUTPUT_FLUSH = 1;
const int WIN_CONSOLE_FLUSH = 2;
const int WIN_OUTPUT_CLOSE = 1;
const int WIN_CONSOLE_CLOSE = 3;

// Two file ids that differ in one byte only, and two volume serials that
// differ in one half only.
const std::string ID = "id=00112233445566778899AABBCCDDEEFF";
const std::string ID_FIRST_BYTE = "id=01112233445566778899AABBCCDDEEFF";
const std::string ID_LAST_BYTE = "id=00112233445566778899AABBCCDDEEFE";
const std::string SERIAL = "serial=1234567890ABCDEF";
const std::string SERIAL_LOW = "serial=1234567890ABCDEE";
const std::string SERIAL_HIGH = "serial=1234567990ABCDEF";

// The input as a FIFO beside the work folder, fed piece by piece: each
// piece only once the program has read all of the one before, so that every
// read returns exactly one piece. The writer is a grandchild, which nobody
// need wait for, and it gives up after ten seconds.
const char FIFO[] = "../in.fifo";

void feed_fifo(std::vector<std::string> pieces)
{
#ifndef _WIN32
    ASSERT_EQ(mkfifo(FIFO, 0600), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (fork() != 0)
            _exit(0);
        alarm(10);
        signal(SIGPIPE, SIG_DFL);
        const int fd = open(FIFO, O_WRONLY);
        for (const std::string &piece : pieces) {
            int unread = 0;
            while (ioctl(fd, FIONREAD, &unread) == 0 && unread > 0)
                usleep(1000);
            if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
                _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
#else
    (void)pieces;
#endif
}

// The stat calls on the input: the folder check is the first, the same-file
// guard the second; a same-named output's stat is the third.
const int FOLDER_CHECK = 1;
const int GUARD = 2;

const Files IN_AND_OLD = {{"in.txt", "0A1b"}, {"out.bin", "old"}};
const Files SAME = {{"a", "41"}};
const Files LINKED = {{"a", "41"}, {"h", "41"}};

void hard_link()
{
    std::filesystem::create_hard_link("a", "h");
}

void folder()
{
    std::filesystem::create_directory("sub");
}

const Files CONVERTED = {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}};

// in.txt and out.bin given FileIdInfo identities, "field=value,...", their
// older calls' indexes the same: converted when `apart`, else refused as one.
Case staged_identity(const char *name, const std::string &input, const std::string &output,
                     bool apart)
{
    return {name, IN_AND_OLD, {"in.txt", "out.bin"},
            apart ? converted(2) : BANNER + is_input("out.bin"), 0,
            apart ? CONVERTED : IN_AND_OLD, Only::WINDOWS, nullptr,
            faulty(staged("GetFileInformationByHandleEx", WIN_ID_INPUT, input) + " " +
                       staged("GetFileInformationByHandleEx", WIN_ID_OUTPUT, output) +
                       " " + staged("GetFileInformationByHandle", WIN_GUARD_INPUT, "index=7") + " " +
                       staged("GetFileInformationByHandle", WIN_GUARD_OUTPUT, "index=7"),
                   {"GetFileInformationByHandleEx #1 staged on in.txt",
                    "GetFileInformationByHandleEx #2 staged on out.bin"})};
}

// FileIdInfo refused for one of in.txt and out.bin (its use `refused`), and
// the older call's identities staged for both.
Case older_identity(const char *name, int refused, const std::string &input,
                    const std::string &output, bool apart)
{
    const std::string refused_on = refused == WIN_ID_INPUT ? "in.txt" : "out.bin";
    std::vector<std::string> log = {"GetFileInformationByHandleEx #" + std::to_string(refused) +
                                    " on " + refused_on};
    log.push_back("GetFileInformationByHandle #2 staged on in.txt");
    log.push_back("GetFileInformationByHandle #3 staged on out.bin");
    return {name, IN_AND_OLD, {"in.txt", "out.bin"},
            apart ? converted(2) : BANNER + is_input("out.bin"), 0,
            apart ? CONVERTED : IN_AND_OLD, Only::WINDOWS, nullptr,
            faulty(fault("GetFileInformationByHandleEx", refused, ERROR_INVALID_PARAMETER_) + " " +
                       staged("GetFileInformationByHandle", WIN_GUARD_INPUT, input) + " " +
                       staged("GetFileInformationByHandle", WIN_GUARD_OUTPUT, output),
                   log)};
}

std::vector<Case> cases()
{
    const std::string pairs = hex_pairs(2048);
    const Files big = {{"in.txt", pairs}};
    const Files big_converted = {{"in.txt", pairs}, {"out.bin", counting_bytes(1024)}};
    const std::string big_console = BANNER + progress_up_to(1023) + "\n" + DONE;
    const std::string written = BANNER + progress_up_to(2) + WRITE_FAILED + "\n" + DONE;
    const Files big_old = {{"in.txt", pairs}, {"out.bin", "old"}};
    return {
        // Could not tell whether the output is the input: refused before it
        // is opened, as an output the program cannot safely create.
        {"GuardFstatEio", SAME, {"a", "a"}, BANNER + create_failed("a"), 0, SAME, Only::POSIX,
         nullptr, failing(STATS, "a", GUARD, "EIO")},
        {"GuardFstatEnomem", SAME, {"a", "a"}, BANNER + create_failed("a"), 0, SAME, Only::POSIX,
         nullptr, failing(STATS, "a", GUARD, "ENOMEM")},
        {"GuardFstatEoverflowHardLink", SAME, {"a", "h"}, BANNER + create_failed("h"), 0, LINKED,
         Only::POSIX, hard_link, failing(STATS, "a", GUARD, "EOVERFLOW")},
        {"OutputStatEaccesSameName", SAME, {"a", "a"}, BANNER + create_failed("a"), 0, SAME,
         Only::POSIX, nullptr, failing(STATS, "a", 3, "EACCES")},
        {"OutputStatEioHardLink", SAME, {"a", "h"}, BANNER + create_failed("h"), 0, LINKED,
         Only::POSIX, hard_link, failing(STATS, "h", 1, "EIO")},
        {"OutputStatEloopHardLink", SAME, {"a", "h"}, BANNER + create_failed("h"), 0, LINKED,
         Only::POSIX, hard_link, failing(STATS, "h", 1, "ELOOP")},
        // Only "no such file" says that the output is another file.
        {"OutputStatEnoentIsAnotherFile", IN_AND_OLD, {"in.txt", "out.bin"}, converted(2), 0,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::POSIX, nullptr,
         failing(STATS, "out.bin", 1, "ENOENT")},
        // Could not tell whether the input is a folder: not read, output untouched.
        {"FolderCheckFstatEio", {{"out.bin", "keep"}}, {"sub", "out.bin"},
         BANNER + open_failed("sub"), 0, {{"out.bin", "keep"}, {"sub", "<dir>"}}, Only::POSIX,
         folder, failing(STATS, "sub", FOLDER_CHECK, "EIO")},
        {"FolderCheckFstatEioOnAFile", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + open_failed("in.txt"), 0, IN_AND_OLD, Only::POSIX, nullptr,
         failing(STATS, "in.txt", FOLDER_CHECK, "EIO")},

        {"InputOpenEacces", IN_AND_OLD, {"in.txt", "out.bin"}, BANNER + open_failed("in.txt"), 0,
         IN_AND_OLD, Only::POSIX, nullptr, failing("openat", "in.txt", 1, "EACCES")},
        {"OutputOpenEnospc", IN_AND_OLD, {"in.txt", "out.bin"}, BANNER + create_failed("out.bin"),
         0, IN_AND_OLD, Only::POSIX, nullptr, failing("openat", "out.bin", 1, "ENOSPC")},
        {"InputReadEio", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + progress_up_to(0) + READ_FAILED + "\n" + DONE, 0,
         {{"in.txt", "0A1b"}, {"out.bin", ""}}, Only::POSIX, nullptr,
         failing("read", "in.txt", 1, "EIO")},
        // A read that fails once ends the reading: the output holds the
        // pairs read whole before it, never a pair made across the failure.
        // CR LF 1 2 3 spells 01 23; the look-ahead after the CR fails.
        {"LookAheadReadEioOnAPipe", {}, {FIFO, "out.bin"},
         BANNER + progress_up_to(0) + READ_FAILED + "\n" + DONE, 0, {{"out.bin", ""}},
         Only::POSIX, [] { feed_fifo({"\r", "\n123"}); }, failing("read", FIFO, 2, "EIO")},
        {"LookAheadReadEintrOnAPipe", {}, {FIFO, "out.bin"},
         BANNER + progress_up_to(0) + READ_FAILED + "\n" + DONE, 0, {{"out.bin", ""}},
         Only::POSIX, [] { feed_fifo({"\r", "\n123"}); }, failing("read", FIFO, 2, "EINTR")},
        // 0A 1B 2C 3D with the look-ahead after the CR of a low digit failing.
        {"LookAheadOfLowDigitFails", {}, {FIFO, "out.bin"},
         BANNER + progress_up_to(1) + READ_FAILED + "\n" + DONE, 0, {{"out.bin", "\x0A"}},
         Only::POSIX, [] { feed_fifo({"0A1\r", "\n2C"}); }, failing("read", FIFO, 2, "EIO")},
        {"ReadFailsInsideAPair", {}, {FIFO, "out.bin"},
         BANNER + progress_up_to(1) + READ_FAILED + "\n" + DONE, 0, {{"out.bin", "\x0A"}},
         Only::POSIX, [] { feed_fifo({"0A1", "b2C"}); }, failing("read", FIFO, 2, "EIO")},
        // The output's one write is its flush; its close may fail as well.
        {"OutputFlushEnospc", IN_AND_OLD, {"in.txt", "out.bin"}, written, 0,
         {{"in.txt", "0A1b"}, {"out.bin", ""}}, Only::POSIX, nullptr,
         failing("write", "out.bin", 1, "ENOSPC")},
        {"OutputCloseEio", IN_AND_OLD, {"in.txt", "out.bin"}, written, 0,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::POSIX, nullptr,
         failing("close", "out.bin", 1, "EIO")},
        // The console text goes out in one write at the end.
        {"ConsoleWriteEnospc", IN_AND_OLD, {"in.txt", "out.bin"}, "", 1,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::POSIX, nullptr,
         failing("write", "/dev/stdout", 1, "ENOSPC")},
        {"ConsoleCloseEio", IN_AND_OLD, {"in.txt", "out.bin"}, converted(2), 1,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::POSIX, nullptr,
         failing("close", "/dev/stdout", 1, "EIO")},

        // A file-size limit makes a write fail like a full disk, never ends
        // the run: below the output's size it is the output's write failure;
        // below the console text's, the console text is cut short and the
        // output is converted all the same.
        {"FileSizeLimitBelowOutput", big_old, {"in.txt", "out.bin"},
         BANNER + progress_up_to(1023) + WRITE_FAILED + "\n" + DONE, 0,
         {{"in.txt", pairs}, {"out.bin", counting_bytes(512)}}, Only::POSIX, nullptr,
         size_limited(512, Console::PIPED)},
        {"FileSizeLimitBelowConsoleText", big_old, {"in.txt", "out.bin"},
         big_console.substr(0, 4096), 1, big_converted, Only::POSIX, nullptr,
         size_limited(4096, Console::CAPTURED)},
        // A signal that cannot be ignored could end the run half way: it
        // touches nothing.
        {"FirstSignalCannotBeIgnored", big_old, {"in.txt", "out.bin"}, "", 1, big_old,
         Only::POSIX, nullptr, failing_signal(1)},
        {"SecondSignalCannotBeIgnored", big_old, {"in.txt", "out.bin"}, "", 1, big_old,
         Only::POSIX, nullptr, failing_signal(2)},

        // Windows, in the order of a run's calls: the arguments' memory; the
        // input's name, open and folder check; the guard's look at the input
        // and at the output's name; the output's name and open; the loop's
        // reads and writes; the output's flush and close; the console text's
        // writes, flush and close.
        {"WinNoMemoryForArguments", IN_AND_OLD, {"in.txt", "out.bin"}, "", 1, IN_AND_OLD,
         Only::WINDOWS, nullptr, faulty(fault("malloc", WIN_ARGUMENTS_MEMORY, ENOMEM), {"malloc #1"})},
        {"WinNoMemoryForInputName", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + open_failed("in.txt"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("malloc", WIN_INPUT_NAME_MEMORY, ENOMEM), {"malloc #2"})},
        {"WinInputOpenAccessDenied", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + open_failed("in.txt"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("_wfopen", WIN_INPUT_OPEN, EACCES), {"_wfopen #1 on in.txt"})},
        {"WinFolderCheckNoHandle", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + open_failed("in.txt"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("_get_osfhandle", WIN_FOLDER_CHECK, EBADF), {"_get_osfhandle #1 on in.txt"})},
        {"WinFolderCheckTypeFails", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + open_failed("in.txt"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("GetFileType", WIN_FOLDER_CHECK, ERROR_INVALID_HANDLE_), {"GetFileType #1 on in.txt"})},
        // A type Windows does not know, with no error, is a device or a
        // pipe: no folder, and no file that opening the output could empty.
        {"WinFolderCheckUnknownTypeIsNoFolder", IN_AND_OLD, {"in.txt", "out.bin"}, converted(2), 0,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::WINDOWS, nullptr,
         faulty(fault("GetFileType", WIN_FOLDER_CHECK, 0), {"GetFileType #1 on in.txt"})},
        {"WinGuardUnknownTypeIsAnotherFile", IN_AND_OLD, {"in.txt", "out.bin"}, converted(2), 0,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::WINDOWS, nullptr,
         faulty(fault("GetFileType", WIN_GUARD_INPUT, 0), {"GetFileType #2 on in.txt"})},
        {"WinFolderCheckInformationFails", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + open_failed("in.txt"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("GetFileInformationByHandle", WIN_FOLDER_CHECK, ERROR_INVALID_HANDLE_),
                {"GetFileInformationByHandle #1 on in.txt"})},
        {"WinGuardNoInputHandle", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + create_failed("out.bin"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("_get_osfhandle", WIN_GUARD_INPUT, EBADF), {"_get_osfhandle #2 on in.txt"})},
        {"WinGuardInputTypeFails", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + create_failed("out.bin"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("GetFileType", WIN_GUARD_INPUT, ERROR_INVALID_HANDLE_), {"GetFileType #2 on in.txt"})},
        {"WinNoMemoryForGuardName", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + create_failed("out.bin"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("malloc", WIN_GUARD_NAME_MEMORY, ENOMEM), {"malloc #3"})},
        // Only "no such file" or "no such folder" says that the output is
        // another file; every other failure of its open refuses it.
        {"WinGuardOpenAccessDenied", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + create_failed("out.bin"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("CreateFileW", WIN_GUARD_OPEN, ERROR_ACCESS_DENIED_), {"CreateFileW #1 on out.bin"})},
        {"WinGuardOpenSharingViolation", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + create_failed("out.bin"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("CreateFileW", WIN_GUARD_OPEN, ERROR_SHARING_VIOLATION_), {"CreateFileW #1 on out.bin"})},
        {"WinGuardFileNotFoundIsAnotherFile", IN_AND_OLD, {"in.txt", "out.bin"}, converted(2), 0,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::WINDOWS, nullptr,
         faulty(fault("CreateFileW", WIN_GUARD_OPEN, ERROR_FILE_NOT_FOUND_), {"CreateFileW #1 on out.bin"})},
        {"WinGuardPathNotFoundIsAnotherFile", IN_AND_OLD, {"in.txt", "out.bin"}, converted(2), 0,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::WINDOWS, nullptr,
         faulty(fault("CreateFileW", WIN_GUARD_OPEN, ERROR_PATH_NOT_FOUND_), {"CreateFileW #1 on out.bin"})},
        {"WinGuardOutputTypeFails", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + create_failed("out.bin"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("GetFileType", WIN_GUARD_OUTPUT, ERROR_INVALID_HANDLE_), {"GetFileType #3 on out.bin"})},
        // The guard's identities: FileIdInfo of both files, or where either
        // refuses it the older call of both; neither answering refuses the
        // output. Only "no such file" above ends the guard before them.
        {"WinGuardInputIdentityFails", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + create_failed("out.bin"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("GetFileInformationByHandleEx", WIN_ID_INPUT, ERROR_INVALID_PARAMETER_) + " " +
                    fault("GetFileInformationByHandle", WIN_GUARD_INPUT, ERROR_INVALID_HANDLE_),
                {"GetFileInformationByHandleEx #1 on in.txt",
                 "GetFileInformationByHandle #2 on in.txt"})},
        {"WinGuardOutputIdentityFails", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + create_failed("out.bin"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("GetFileInformationByHandleEx", WIN_ID_OUTPUT, ERROR_INVALID_PARAMETER_) +
                    " " + fault("GetFileInformationByHandle", WIN_GUARD_OUTPUT, ERROR_INVALID_HANDLE_),
                {"GetFileInformationByHandleEx #2 on out.bin",
                 "GetFileInformationByHandle #3 on out.bin"})},
        // The same file through FileIdInfo, and through the older call where
        // FileIdInfo is refused for either file: both times the input.
        // The older call is not asked when FileIdInfo answers: staged to
        // tell the two apart, it is never made.
        {"WinSameFileThroughFileIdInfo", SAME, {"a", "a"}, BANNER + is_input("a"), 0, SAME,
         Only::WINDOWS, nullptr,
         faulty(staged("GetFileInformationByHandle", WIN_GUARD_INPUT, "index=1") + " " +
                    staged("GetFileInformationByHandle", WIN_GUARD_OUTPUT, "index=2"),
                {})},
        {"WinSameFileThroughOlderCallForInput", SAME, {"a", "a"}, BANNER + is_input("a"), 0, SAME,
         Only::WINDOWS, nullptr,
         faulty(fault("GetFileInformationByHandleEx", WIN_ID_INPUT, ERROR_INVALID_PARAMETER_),
                {"GetFileInformationByHandleEx #1 on a"})},
        {"WinSameFileThroughOlderCallForOutput", SAME, {"a", "a"}, BANNER + is_input("a"), 0, SAME,
         Only::WINDOWS, nullptr,
         faulty(fault("GetFileInformationByHandleEx", WIN_ID_OUTPUT, ERROR_INVALID_PARAMETER_),
                {"GetFileInformationByHandleEx #2 on a"})},
        // Two files given chosen identities: told apart by every byte of the
        // 128-bit id and every bit of the 64-bit serial, though their 64-bit
        // indexes, which the older call would compare, are the same; taken
        // as one only when all of it is the same.
        staged_identity("WinIdsTheSameAreOneFile", ID + "," + SERIAL, ID + "," + SERIAL, false),
        staged_identity("WinIdsDifferingInTheFirstByte", ID + "," + SERIAL,
                        ID_FIRST_BYTE + "," + SERIAL, true),
        staged_identity("WinIdsDifferingInTheLastByte", ID + "," + SERIAL,
                        ID_LAST_BYTE + "," + SERIAL, true),
        staged_identity("WinSerialsDifferingInTheLowHalf", ID + "," + SERIAL_LOW,
                        ID + "," + SERIAL, true),
        staged_identity("WinSerialsDifferingInTheHighHalf", ID + "," + SERIAL_HIGH,
                        ID + "," + SERIAL, true),
        // Where FileIdInfo is refused, the older call's serial and both
        // halves of its index, for both files.
        older_identity("WinOlderIdentitiesTheSame", WIN_ID_INPUT, "serial=5,index=100000002",
                       "serial=5,index=100000002", false),
        older_identity("WinOlderIdentitiesTheSameOutputRefused", WIN_ID_OUTPUT,
                       "serial=5,index=100000002", "serial=5,index=100000002", false),
        older_identity("WinOlderSerialsDiffer", WIN_ID_INPUT, "serial=5,index=100000002",
                       "serial=6,index=100000002", true),
        older_identity("WinOlderIndexesDifferInTheHighHalf", WIN_ID_INPUT,
                       "serial=5,index=100000002", "serial=5,index=200000002", true),
        older_identity("WinOlderIndexesDifferInTheLowHalf", WIN_ID_INPUT,
                       "serial=5,index=100000002", "serial=5,index=100000003", true),
        // GetFileType succeeded, leaving a last error from before it: the type
        // is what counts.
        {"WinFolderCheckStaleLastError", IN_AND_OLD, {"in.txt", "out.bin"}, converted(2), 0,
         CONVERTED, Only::WINDOWS, nullptr,
         faulty(staged("GetFileType", WIN_FOLDER_CHECK, "error=5"),
                {"GetFileType #1 staged on in.txt"})},
        {"WinGuardInputStaleLastError", IN_AND_OLD, {"in.txt", "out.bin"}, converted(2), 0,
         CONVERTED, Only::WINDOWS, nullptr,
         faulty(staged("GetFileType", WIN_GUARD_INPUT, "error=5"),
                {"GetFileType #2 staged on in.txt"})},
        {"WinGuardOutputStaleLastError", IN_AND_OLD, {"in.txt", "out.bin"}, converted(2), 0,
         CONVERTED, Only::WINDOWS, nullptr,
         faulty(staged("GetFileType", WIN_GUARD_OUTPUT, "error=5"),
                {"GetFileType #3 staged on out.bin"})},
        {"WinNoMemoryForOutputName", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + create_failed("out.bin"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("malloc", WIN_OUTPUT_NAME_MEMORY, ENOMEM), {"malloc #4"})},
        {"WinOutputOpenAccessDenied", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + create_failed("out.bin"), 0, IN_AND_OLD, Only::WINDOWS, nullptr,
         faulty(fault("_wfopen", WIN_OUTPUT_OPEN, EACCES), {"_wfopen #2 on out.bin"})},
        // Another program has the output open and shares nothing, or the
        // output is read-only: Windows refuses to open it, and it is kept.
        {"WinOutputHeldByAnotherProgram", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + create_failed("out.bin"), 0, IN_AND_OLD, Only::WINDOWS, nullptr, [] {
             Setup setup;
             setup.held = "out.bin";
             return setup;
         }()},
        {"WinReadOnlyOutput", IN_AND_OLD, {"in.txt", "out.bin"}, BANNER + create_failed("out.bin"),
         0, IN_AND_OLD, Only::NATIVE_WINDOWS, [] {
             std::filesystem::permissions("out.bin", std::filesystem::perms::owner_write |
                                                         std::filesystem::perms::group_write |
                                                         std::filesystem::perms::others_write,
                                          std::filesystem::perm_options::remove);
         }},
        {"WinInputReadFails", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + progress_up_to(0) + READ_FAILED + "\n" + DONE, 0,
         {{"in.txt", "0A1b"}, {"out.bin", ""}}, Only::WINDOWS, nullptr,
         faulty(fault("_filbuf", 1, EIO), {"_filbuf #1 on in.txt"})},
        // The first byte of the output goes through the C runtime's own
        // write, which sets the buffer up.
        {"WinOutputWriteFails", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + progress_up_to(0) + WRITE_FAILED + "\n" + DONE, 0,
         {{"in.txt", "0A1b"}, {"out.bin", ""}}, Only::WINDOWS, nullptr,
         faulty(fault("_flsbuf", 1, ENOSPC), {"_flsbuf #1 on out.bin"})},
        {"WinOutputWriteAndCloseFail", IN_AND_OLD, {"in.txt", "out.bin"},
         BANNER + progress_up_to(0) + WRITE_FAILED + "\n" + DONE, 0,
         {{"in.txt", "0A1b"}, {"out.bin", ""}}, Only::WINDOWS, nullptr,
         faulty(fault("_flsbuf", 1, ENOSPC) + " " + fault("fclose", WIN_OUTPUT_CLOSE, EIO),
                {"_flsbuf #1 on out.bin", "fclose #1 on out.bin"})},
        {"WinOutputFullAtFlush", IN_AND_OLD, {"in.txt", "out.bin"}, written, 0,
         {{"in.txt", "0A1b"}, {"out.bin", ""}}, Only::WINDOWS, nullptr,
         faulty(fault("fflush", WIN_OUTPUT_FLUSH, ENOSPC), {"fflush #1 on out.bin"})},
        {"WinOutputCloseFails", IN_AND_OLD, {"in.txt", "out.bin"}, written, 0,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::WINDOWS, nullptr,
         faulty(fault("fclose", WIN_OUTPUT_CLOSE, EIO), {"fclose #1 on out.bin"})},
        // Console text that is lost fails the run, wherever it was lost.
        {"WinConsoleWriteFails", IN_AND_OLD, {"in.txt", "out.bin"},
         converted(2).substr(BANNER.size()), 1, {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}},
         Only::WINDOWS, nullptr,
         faulty(fault("fwrite", 1, EPIPE), {"fwrite #1 on standard output"})},
        // A failed write loses what the buffer held before it, as a failed
        // flush does.
        {"WinConsoleNameWriteFails", {}, {"in.txt", "out.bin"}, "' open failed!\n", 1, {},
         Only::WINDOWS, nullptr,
         faulty(fault("fputs", 1, EPIPE), {"fputs #1 on standard output"})},
        {"WinConsoleFlushFails", IN_AND_OLD, {"in.txt", "out.bin"}, "", 1,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::WINDOWS, nullptr,
         faulty(fault("fflush", WIN_CONSOLE_FLUSH, EPIPE), {"fflush #2 on standard output"})},
        {"WinConsoleCloseFails", IN_AND_OLD, {"in.txt", "out.bin"}, converted(2), 1,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::WINDOWS, nullptr,
         faulty(fault("fclose", WIN_CONSOLE_CLOSE, EIO), {"fclose #3 on standard output"})},
        // A name goes out in UTF-8 when the console cannot be had; with
        // standard output redirected, it could not be had anyway.
        {"WinNoStandardOutputHandle", {}, {"Ωμέγα.hex", "out.bin"}, BANNER + open_failed("Ωμέγα.hex"),
         0, {}, Only::WINDOWS, nullptr,
         faulty(fault("GetStdHandle", 1, ERROR_INVALID_HANDLE_),
                {"GetStdHandle #1 on standard output"})},

        // A closed standard descriptor: no file the program opens takes its
        // place, and console text that had nowhere to go fails the run.
        {"ClosedStdinAndStdout", big, {"in.txt", "out.bin"}, "", 1, big_converted, Only::ANYWHERE,
         nullptr, closed({0, 1})},
        {"ClosedStdout", big, {"in.txt", "out.bin"}, "", 1, big_converted, Only::ANYWHERE,
         nullptr, closed({1})},
        {"ClosedAllThree", big, {"in.txt", "out.bin"}, "", 1, big_converted, Only::ANYWHERE,
         nullptr, closed({0, 1, 2})},
        {"ClosedStdin", big, {"in.txt", "out.bin"}, big_console, 0, big_converted, Only::ANYWHERE,
         nullptr, closed({0})},
        {"ClosedStderr", big, {"in.txt", "out.bin"}, big_console, 0, big_converted,
         Only::ANYWHERE, nullptr, closed({2})},
        // Whether a standard descriptor is open cannot be told: the run
        // cannot be made safe, and touches nothing.
        {"StdinCheckFcntlEio", big, {"in.txt", "out.bin"}, "", 1, big, Only::POSIX, nullptr,
         failing(FCNTL, "/dev/stdin", 1, "EIO")},
        {"StdoutCheckFcntlEinval", big, {"in.txt", "out.bin"}, "", 1, big, Only::POSIX, nullptr,
         failing(FCNTL, "/dev/stdout", 1, "EINVAL")},
        {"StderrCheckFcntlEintr", big, {"in.txt", "out.bin"}, "", 1, big, Only::POSIX, nullptr,
         failing(FCNTL, "/dev/stderr", 1, "EINTR")},
        // A closed descriptor whose check fails otherwise than with EBADF is
        // not known to be closed either. No name stands for a descriptor
        // that is not open, so the process's first fcntl, the check of
        // descriptor 0, is the one made to fail.
        {"ClosedStdinCheckFcntlEio", big, {"in.txt", "out.bin"}, "", 1, big, Only::POSIX, nullptr,
         [] {
             Setup setup;
             setup.closed = {0};
             setup.wrapper = {"strace", "-f", "-o", LOG, "--quiet=attach,exit", "-E",
                              "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=" + FCNTL, "-e",
                              "inject=" + FCNTL + ":error=EIO:when=1"};
             setup.injected = {FCNTL};
             return setup;
         }()},
        // With every standard descriptor open no stand-in is needed, so a
        // null device that cannot be opened costs nothing: it is never opened.
        {"NoNullDeviceNeeded", big, {"in.txt", "out.bin"}, big_console, 0, big_converted,
         Only::POSIX, nullptr,
         [] {
             Setup setup = failing("openat", "/dev/null", 1, "ENFILE");
             setup.injected = {};
             return setup;
         }()},
        // With no null device to stand in, the run cannot be made safe: it
        // touches nothing.
        {"NoNullDeviceForClosedStdout", big, {"in.txt", "out.bin"}, "", 1, big, Only::POSIX,
         nullptr,
         [] {
             Setup setup = failing("openat", "/dev/null", 1, "ENFILE");
             setup.closed = {0, 1};
             return setup;
         }()},

        // A console reader that goes away costs the console text, not the conversion.
        {"ConsoleReaderGone", big, {"in.txt", "out.bin"}, "", 1, big_converted, Only::ANYWHERE,
         nullptr, piped(Console::READER_GONE)},
        // All the console text of a small run waits in the buffer until the
        // end, where only the last flush can tell that it was lost.
        {"ConsoleReaderGoneSmallRun", IN_AND_OLD, {"in.txt", "out.bin"}, "", 1,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::ANYWHERE, nullptr,
         piped(Console::READER_GONE)},
        {"ConsoleReaderLeavesAfterFirstLine", big, {"in.txt", "out.bin"}, big_console, 1,
         big_converted, Only::ANYWHERE, nullptr, piped(Console::READER_LEAVES)},
    };
}

INSTANTIATE_TEST_SUITE_P(Faults, Rows, ::testing::ValuesIn(cases()), row_name);

// The rows that make a call fail.
std::vector<Case> armed(const std::vector<Case> &rows)
{
    std::vector<Case> kept;
    for (const Case &c : rows)
        if (!c.setup.injected.empty())
            kept.push_back(c);
    return kept;
}

INSTANTIATE_TEST_SUITE_P(Faults, DisarmedRows, ::testing::ValuesIn(armed(cases())), row_name);

// Which descriptor each file takes, and which way each stand-in faces, with
// a set of standard descriptors closed: the program's opens of the null
// device, the input and the output, as strace logs them.
struct Descriptors {
    std::string name;
    std::vector<int> closed;
    std::vector<std::string> opens;  // "name flags = descriptor", in order
};

void PrintTo(const Descriptors &d, std::ostream *os)
{
    *os << d.name;
}

class Opens : public WorkFolder, public ::testing::WithParamInterface<Descriptors> {};

// "name flags = descriptor" for each open of those files in an strace log.
std::vector<std::string> opens_of_interest(const std::string &log)
{
    std::vector<std::string> opens;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t name = line.find("openat(AT_FDCWD, \"");
        if (name == std::string::npos)
            continue;
        const size_t name_end = line.find('"', name + 18);
        const std::string file = line.substr(name + 18, name_end - name - 18);
        if (file != "/dev/null" && file != "in.txt" && file != "out.bin")
            continue;
        const size_t flags = name_end + 3;
        const size_t flags_end = line.find_first_of(",)", flags);
        opens.push_back(file + " " + line.substr(flags, flags_end - flags) +
                        line.substr(line.rfind(" = ")));
    }
    return opens;
}

TEST_P(Opens, EachFileTakesItsOwnDescriptor)
{
    Case row{GetParam().name, {}, {"in.txt", "out.bin"}, "", 0, {}, Only::POSIX};
    row.setup.closed = GetParam().closed;
    row.setup.wrapper = {"strace", "-f", "-o", LOG, "-qq", "-e", "trace=openat", "-e",
                         "signal=none"};
    const std::string why = skip_reason(row);
    if (!why.empty())
        GTEST_SKIP() << why;
    write_file("in.txt", "0A1b");
    const RunResult result = run_orvalinth(row.args, row.setup);
    EXPECT_EQ(opens_of_interest(result.fault_log), GetParam().opens) << result.fault_log;
    EXPECT_EQ(read_file("out.bin"), "\x0A\x1B");
}

const std::string STAND_IN_0 = "/dev/null O_WRONLY" + LARGE + " = 0";
const std::string STAND_IN_1 = "/dev/null O_RDONLY" + LARGE + " = 1";
const std::string STAND_IN_2 = "/dev/null O_RDONLY" + LARGE + " = 2";
const std::string INPUT = "in.txt O_RDONLY" + LARGE + " = 3";
const std::string OUTPUT = "out.bin O_WRONLY|O_CREAT|O_TRUNC" + LARGE + " = 4";

INSTANTIATE_TEST_SUITE_P(
    Faults, Opens,
    ::testing::Values(Descriptors{"NoneClosed", {}, {INPUT, OUTPUT}},
                      Descriptors{"Stdin", {0}, {STAND_IN_0, INPUT, OUTPUT}},
                      Descriptors{"Stdout", {1}, {STAND_IN_1, INPUT, OUTPUT}},
                      Descriptors{"Stderr", {2}, {STAND_IN_2, INPUT, OUTPUT}},
                      Descriptors{"StdinAndStdout", {0, 1}, {STAND_IN_0, STAND_IN_1, INPUT, OUTPUT}},
                      Descriptors{"StdinAndStderr", {0, 2}, {STAND_IN_0, STAND_IN_2, INPUT, OUTPUT}},
                      Descriptors{"StdoutAndStderr", {1, 2}, {STAND_IN_1, STAND_IN_2, INPUT, OUTPUT}},
                      Descriptors{"AllThree",
                                  {0, 1, 2},
                                  {STAND_IN_0, STAND_IN_1, STAND_IN_2, INPUT, OUTPUT}}),
    [](const ::testing::TestParamInfo<Descriptors> &info) { return info.param.name; });

}  // namespace
