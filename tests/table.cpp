#include "table.hpp"

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

const std::string USAGE = "\nusage: orvalinth <input-filename> <output-filename>\n\n";
const std::string WRITE_FAILED = "\n\nError: file write failed!";
const std::string READ_FAILED = "\n\nError: file read failed!";

std::string open_failed(const std::string &path)
{
    return "\nError: file '" + path + "' open failed!\n";
}

std::string create_failed(const std::string &path)
{
    return "\nError: file '" + path + "' create failed!";
}

std::string is_input(const std::string &path)
{
    return "\nError: file '" + path + "' is the input file!\n";
}

std::string converted(int bytes)
{
    return BANNER + progress_up_to(bytes) + "\n" + DONE;
}

std::string hex_pairs(int pairs)
{
    std::string text;
    for (int i = 0; i < pairs; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, i % 2 ? "%02X" : "%02x", i % 256);
        text += pair;
    }
    return text;
}

std::string counting_bytes(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>(i % 256);
    return bytes;
}

std::string full_device()
{
#ifdef _WIN32
    return under_wine() ? "Z:\\dev\\full" : "";
#else
    return "/dev/full";
#endif
}

std::string null_device()
{
#ifdef _WIN32
    return "NUL";
#else
    return "/dev/null";
#endif
}

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

namespace {

// Whether strace can trace a child here: ptrace may be refused.
bool strace_works()
{
#ifdef _WIN32
    return false;
#else
    static const bool works = [] {
        const pid_t pid = fork();
        if (pid == 0)
            exec_command({"strace", "-o", "/dev/null", "true"});
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }();
    return works;
#endif
}

// Why the row cannot run here, or "".
std::string skip_reason(const Case &c)
{
    switch (c.only) {
    case Only::ANYWHERE:
        break;
#ifdef _WIN32
    case Only::POSIX:
        return "needs a POSIX device, file, link or system call tracer that Windows does not have";
    case Only::POSIX_OR_WINE:
        if (!under_wine())
            return "needs a POSIX device or file, which only wine takes from the system under it";
        break;
    case Only::NATIVE_WINDOWS:
        if (under_wine())
            return "wine refuses every name with a lone surrogate, so only Windows can open it";
        break;
    case Only::WINDOWS:
        break;
#else
    case Only::POSIX:
    case Only::POSIX_OR_WINE:
        break;
    case Only::WINDOWS:
    case Only::NATIVE_WINDOWS:
        return "Windows names only: elsewhere any bytes are a name";
#endif
    }
    if (!c.setup.wrapper.empty() && c.setup.wrapper[0] == "strace") {
        const char *emulator = std::getenv("ORVALINTH_EMULATOR");
        if (emulator != nullptr && *emulator != '\0')
            return "strace would trace the emulator, not the program";
        if (!strace_works())
            return "strace cannot trace here (missing, or ptrace refused)";
    }
    return "";
}

// Sets the folder up, runs the row and checks everything it states.
void check_row(const Case &c)
{
    for (const auto &[name, bytes] : c.before)
        write_file(name, bytes);
    if (c.prepare != nullptr)
        c.prepare();

    const RunResult result = run_orvalinth(c.args, c.setup);

    if (c.setup.console == Console::READER_LEAVES) {
        // It got the first line, and nothing that was not sent.
        EXPECT_NE(result.console.find('\n'), std::string::npos);
        EXPECT_EQ(c.console.substr(0, result.console.size()), result.console);
    } else {
        EXPECT_EQ(result.console, c.console);
    }
    EXPECT_TRUE(result.line_ends_ok) << "a line end reached standard output as a bare LF";
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(folder_contents("."), c.after);
#ifndef _WIN32
    // Under wine the emulator itself may write here.
    EXPECT_EQ(result.errors, "");
#endif
}

}  // namespace

TEST_P(Rows, Run)
{
    const std::string why = skip_reason(GetParam());
    if (!why.empty())
        GTEST_SKIP() << why;
    check_row(GetParam());
}

std::string row_name(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}
