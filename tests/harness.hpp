// Runs the built orvalinth as a child process in a fresh folder of its own.
#ifndef ORVALINTH_TESTS_HARNESS_HPP
#define ORVALINTH_TESTS_HARNESS_HPP

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The start of every run with two arguments, and the end of one that ran.
extern const std::string BANNER;
extern const std::string DONE;

struct RunResult {
    int status = -1;       // the exit status, or -1 when the child did not exit normally
    std::string console;   // standard output, with Windows line ends turned back into LF
    std::string errors;    // standard error
    bool line_ends_ok = true;  // on Windows: every LF came as CR LF
    // The calls that were made to fail, as the fault log names them: the
    // system call for strace, "call #n on subject" for the Windows test build.
    std::vector<std::string> injected;
    std::string fault_log;  // the whole log, to show when a row fails
};

// The program under test: ORVALINTH_PROGRAM when set, else the orvalinth
// built beside the test executable.
std::string program_path();

// The command line that runs the program with these arguments: behind the
// emulator named by ORVALINTH_EMULATOR (its words separated by spaces) when
// set, since a program for another CPU cannot always be exec'd directly.
std::vector<std::string> program_command(const std::vector<std::string> &args,
                                         const std::string &program = program_path());

#ifndef _WIN32
// In a child process: becomes the command (searched on PATH), or exits 127.
[[noreturn]] void exec_command(const std::vector<std::string> &command);
#endif

// Where the program's standard output goes.
enum class Console {
    CAPTURED,       // a file, read back afterwards
    PIPED,          // a pipe, read to its end: no file-size limit applies to it
    READER_GONE,    // a pipe whose reading end was closed before the run
    READER_LEAVES,  // a pipe of one page whose reader goes away after the first line
};

// Where a run's fault log goes, beside the work folder: strace writes it
// there (as "-o", relative to the work folder), and so does the Windows test
// build of the program.
extern const char FAULT_LOG[];

// How one run is started, beyond its arguments.
struct Setup {
    std::vector<int> closed;           // standard descriptors that are not open at all
    Console console = Console::CAPTURED;
    std::vector<std::string> wrapper;  // words run before the program's command (strace)
    // Windows: the calls the test build of the program makes fail, as
    // "call:nth:error" words (windows_faults.hpp); empty runs the program itself.
    std::string faults;
    // The calls the fault log must show made to fail, in order: a row whose
    // fault never happened must not pass for one that was handled.
    std::vector<std::string> injected;
    // Run as a user without root's power over file modes (nobody, when the
    // tests run as root).
    bool unprivileged = false;
    // Windows: a file another program holds open, sharing nothing, for the run.
    std::string held;
    // Windows: the name the program is started under, its argv[0], in place
    // of its path.
    std::string program_name;
};

// The test build of the program, with its calls to the system wrapped.
std::string faulty_program_path();

// "" when strace can trace the program here, else why not.
std::string strace_unavailable();

// The system calls an strace log shows made to fail, by name.
std::vector<std::string> strace_injections(const std::string &log);

// "" when the run can be started as that user here, else why not.
std::string unprivileged_unavailable();

// Runs the program with these arguments in the current folder, standard
// input empty, and captures what it prints: all of it, or what a pipe's
// reader got before it went away.
RunResult run_orvalinth(const std::vector<std::string> &args, const Setup &setup = {});

// The same with standard output going to console_path, not captured.
RunResult run_orvalinth(const std::vector<std::string> &args, const std::string &console_path);

// True when the tests run under wine rather than on Windows itself.
bool under_wine();

// A name, UTF-8 as the program takes it on every platform, as a path.
std::filesystem::path name_path(const std::string &name);

// Makes the file the user's that an unprivileged run runs as.
void give_to_nobody(const std::string &name);

// Names are UTF-8, as the program takes them on every platform.
void write_file(const std::string &name, const std::string &bytes);
std::string read_file(const std::string &name);

// Every entry of a folder and of its folders by its path from there: a file
// maps to its bytes, a folder to "<dir>".
std::map<std::string, std::string> folder_contents(const std::string &dir);

// "\rWriting : 0000" up to the display of `last`, as the program counts up.
std::string progress_up_to(int last);

// Each test runs in a new empty folder, removed afterwards.
class WorkFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path root_;
    std::filesystem::path previous_;
};

#endif
