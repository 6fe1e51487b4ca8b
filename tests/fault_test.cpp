// The program when the system fails it: a system call made to fail by
// strace, a standard descriptor closed, a console reader gone. Each row is
// the folder before, the command line, the console text, the exit status and
// the folder after. No failure may empty the input, change an output it
// should not touch, or end in a status that hides it.

#include <filesystem>
#include <string>
#include <vector>

#include "table.hpp"

namespace {

// The nth of `calls` that touches `path`, by name or by descriptor, fails
// with `error`: counted among those calls only, so the C library's own calls
// at start do not shift it.
Setup failing(const std::string &calls, const std::string &path, int nth,
              const std::string &error)
{
    // A sanitized build's leak check cannot run under a tracer.
    return {{},
            Console::CAPTURED,
            {"strace", "-f", "-o", "/dev/null", "--quiet=attach,exit,path-resolution", "-E",
             "ASAN_OPTIONS=detect_leaks=0", "-P", path, "-e", "trace=" + calls, "-e",
             "inject=" + calls + ":error=" + error + ":when=" + std::to_string(nth)}};
}

Setup closed(std::vector<int> descriptors)
{
    return {descriptors, Console::CAPTURED, {}};
}

// The stat-family calls, fstat of a descriptor included. On the input: the
// folder check is the first, the same-file guard the second; a same-named
// output's stat is the third.
const std::string STATS = "%stat,%fstat";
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

std::vector<Case> cases()
{
    const std::string pairs = hex_pairs(2048);
    const Files big = {{"in.txt", pairs}};
    const Files big_converted = {{"in.txt", pairs}, {"out.bin", counting_bytes(1024)}};
    const std::string big_console = BANNER + progress_up_to(1023) + "\n" + DONE;
    const std::string written = BANNER + progress_up_to(2) + WRITE_FAILED + "\n" + DONE;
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
         nullptr, {{}, Console::READER_GONE, {}}},
        {"ConsoleReaderLeavesAfterFirstLine", big, {"in.txt", "out.bin"}, big_console, 1,
         big_converted, Only::ANYWHERE, nullptr, {{}, Console::READER_LEAVES, {}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Faults, Rows, ::testing::ValuesIn(cases()), row_name);

}  // namespace
