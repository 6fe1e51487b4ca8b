/*
 * Runs one table row end to end and says how the run differed from it. The row's files are
 * written, its prepare step is called and the program is started; the console text, exit status,
 * folder and injected calls are then compared, each difference becoming a line of text. One suite
 * wants that list empty, the other wants it filled once the row's fault has been moved out of
 * reach. Both first ask for a skip reason, and the small builders spell the texts and bytes that
 * rows expect.
 */
#include "table.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

// These texts are compared byte for byte, so their line ends count. The first newline of the two
// failure messages ends the progress line, which has none of its own.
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
    // The displays start at 0, before any pair is read: converted(3) shows 0000 to 0003.
    return BANNER + progress_up_to(bytes) + "\n" + DONE;
}

std::string hex_pairs(int pairs)
{
    std::string text;
    for (int i = 0; i < pairs; ++i) {
        char pair[3];
        // Pair 10 is "0a" and pair 11 is "0B"; pair 256 starts over at "00".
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
            return "only Windows itself does this: wine refuses every name with a lone surrogate, "
                   "and wine run by root writes to a read-only file";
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
    // Reached only by rows whose platform fits; these checks concern the tools the row is started
    // with.
    if (!c.setup.wrapper.empty() && c.setup.wrapper[0] == "strace") {
        // Signals are counted among all the process's calls, not one file's.
        const char *emulator = std::getenv("ORVALINTH_EMULATOR");
        // Compares whole words: a trace list that names rt_sigaction beside other calls does not
        // count here.
        const bool signals = std::find(c.setup.wrapper.begin(), c.setup.wrapper.end(),
                                       "trace=rt_sigaction") != c.setup.wrapper.end();
        if (signals && emulator != nullptr && *emulator != '\0')
            return "qemu sets a handler of its own for every signal before the program "
                   "starts, so the program's own rt_sigaction is not the nth of the process";
        return strace_unavailable();
    }
    if (c.setup.unprivileged)
        return unprivileged_unavailable();
    return "";
}

namespace {

// Both values share one type T, so a literal must be wrapped, as the std::string() for standard
// error is.
template <typename T>
void differs(std::vector<std::string> *found, const char *what, const T &got, const T &wanted)
{
    if (!(got == wanted))
        found->push_back(std::string(what) + ": got " + ::testing::PrintToString(got) +
                         ", wanted " + ::testing::PrintToString(wanted));
}

}  // namespace

std::vector<std::string> row_mismatches(const Case &c)
{
    // Files come before prepare, so that it can link to them. Names are relative to the current
    // folder, which must hold nothing else, as the whole of it is compared afterwards.
    for (const auto &[name, bytes] : c.before)
        write_file(name, bytes);
    if (c.prepare != nullptr)
        c.prepare();

    const RunResult result = run_orvalinth(c.args, c.setup);

    std::vector<std::string> found;
    if (c.setup.console == Console::READER_LEAVES) {
        // It got the first line, and nothing that was not sent.
        if (result.console.find('\n') == std::string::npos)
            found.push_back("the reader got no whole line");
        // Cutting the wanted text to the length received accepts any prefix of it, while text
        // longer than the whole still differs.
        differs(&found, "console text sent", result.console,
                c.console.substr(0, result.console.size()));
    } else {
        differs(&found, "console text", result.console, c.console);
    }
    if (!result.line_ends_ok)
        found.push_back("a line end reached standard output as a bare LF");
    differs(&found, "exit status", result.status, c.status);
    // Every file must be readable to be compared, a write-only one too.
    for (const auto &entry : std::filesystem::directory_iterator("."))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_read,
                                     std::filesystem::perm_options::add);
    differs(&found, "folder after", folder_contents("."), c.after);
    differs(&found, "standard error", result.errors, std::string());
    differs(&found, "calls made to fail", result.injected, c.setup.injected);
    // The log only explains differences already found; it never fails a row by itself.
    if (!found.empty() && !result.fault_log.empty())
        found.push_back("the fault log:\n" + result.fault_log);
    return found;
}

namespace {

// The row with its fault armed at a use no run reaches.
Case disarmed(Case c)
{
    // At a use no run reaches: strace counts to 65535 at most.
    std::vector<std::string> &words = c.setup.wrapper;
    // "inject=write:error=EIO:when=1" becomes "inject=write:error=EIO:when=65535"; other words
    // stay.
    for (std::string &word : words) {
        const size_t when = word.rfind(":when=");
        if (word.rfind("inject=", 0) == 0 && when != std::string::npos)
            word = word.substr(0, when) + ":when=65535";
    }
    std::string faults;
    std::istringstream words_of_faults(c.setup.faults);
    for (std::string fault; words_of_faults >> fault;) {
        // Each fault needs two colons, with the count between them: "name:1:error" becomes
        // "name:65535:error". Without the second colon, substr throws.
        const size_t nth = fault.find(':');
        const size_t error = fault.find(':', nth + 1);
        faults += (faults.empty() ? "" : " ") + fault.substr(0, nth) + ":65535" + fault.substr(error);
    }
    c.setup.faults = faults;
    // What the row expects is left as it was, injected calls included, so a run without the fault
    // should differ.
    return c;
}

}  // namespace

TEST_P(Rows, Run)
{
    const std::string why = skip_reason(GetParam());
    if (!why.empty())
        GTEST_SKIP() << why;
    // ADD_FAILURE does not stop the test, so every difference is reported at once.
    for (const std::string &mismatch : row_mismatches(GetParam()))
        ADD_FAILURE() << mismatch;
}

TEST_P(DisarmedRows, FailsWithoutItsFault)
{
    const std::string why = skip_reason(GetParam());
    if (!why.empty())
        GTEST_SKIP() << why;
    EXPECT_FALSE(row_mismatches(disarmed(GetParam())).empty())
        << "the row passes with its fault never injected";
}

std::string row_name(const ::testing::TestParamInfo<Case> &info)
{
    // GoogleTest takes only letters, digits and underscores here, and each name once per table.
    return info.param.name;
}
