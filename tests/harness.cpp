#include "harness.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#ifdef _WIN32
#include <windows.h>

#include "wide.hpp"
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace fs = std::filesystem;

const char FAULT_LOG[] = "faults.log";

namespace {

// Captures go beside the work folder, not into it.
fs::path capture_path(const char *name)
{
    return fs::current_path().parent_path() / name;
}

std::string read_path(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

fs::path own_folder()
{
#ifdef _WIN32
    wchar_t buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return fs::path(std::wstring(buffer, n)).parent_path();
#else
    return fs::read_symlink("/proc/self/exe").parent_path();
#endif
}

#ifdef _WIN32
// Reads until a line has ended, or to the end when `whole`, or until the
// writer has gone.
void read_console(HANDLE reader, bool whole, std::string *text)
{
    char buffer[4096];
    DWORD n = 0;
    while ((whole || text->find('\n') == std::string::npos) &&
           ReadFile(reader, buffer, sizeof buffer, &n, nullptr) && n > 0)
        text->append(buffer, n);
}
#else
void read_console(int reader, bool whole, std::string *text)
{
    char buffer[4096];
    ssize_t n = 0;
    while ((whole || text->find('\n') == std::string::npos) &&
           (n = read(reader, buffer, sizeof buffer)) > 0)
        text->append(buffer, static_cast<size_t>(n));
}
#endif

#ifdef _WIN32
// Quotes one argument the way the C runtime splits a command line.
std::string quote_argument(const std::string &arg)
{
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

HANDLE inheritable_file(const fs::path &path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A pipe for the program's standard output: the writing end inheritable,
// the reading end not.
bool console_pipe(HANDLE *read_end, HANDLE *write_end)
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(read_end, write_end, &sa, 4096))
        return false;
    SetHandleInformation(*read_end, HANDLE_FLAG_INHERIT, 0);
    return true;
}

// Sets an environment variable for the children started after it.
void set_environment(const wchar_t *name, const std::string &value)
{
    std::vector<wchar_t> wide(value.size() + 1);
    utf16_from_utf8(value.c_str(), wide.data());
    SetEnvironmentVariableW(name, value.empty() ? nullptr : wide.data());
}

// Under wine every run is watched by its heap checker, which stops the
// program at the first overrun it finds; the crash debugger it would start
// then is told off, since it would take minutes to start under the trace.
void check_heap_under_wine()
{
    static const bool set = [] {
        if (!under_wine())
            return false;
        const wchar_t none[] = L"no-debugger";
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug",
                        L"Debugger", REG_SZ, none, sizeof none);
        SetEnvironmentVariableW(L"WINEDEBUG", L"-all,+heap");
        return true;
    }();
    (void)set;
}

int spawn(const std::vector<std::string> &argv, const Setup &setup, const fs::path &out,
          const fs::path &err, std::string *piped)
{
    check_heap_under_wine();
    set_environment(L"ORVALINTH_FAULTS", setup.faults);
    set_environment(L"ORVALINTH_FAULT_LOG", setup.faults.empty() ? "" : capture_path(FAULT_LOG).u8string());
    // Another program's handle that shares neither reading nor writing.
    HANDLE held = INVALID_HANDLE_VALUE;
    if (!setup.held.empty()) {
        held = CreateFileW(name_path(setup.held).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held == INVALID_HANDLE_VALUE)
            return -1;
    }
    std::string command_line;
    for (const std::string &arg : argv)
        command_line += (command_line.empty() ? "" : " ") +
                        quote_argument(command_line.empty() && !setup.program_name.empty()
                                           ? setup.program_name
                                           : arg);
    // The arguments are UTF-8, where a lone surrogate may stand in its
    // three-byte form: the program is to get exactly those UTF-16 units.
    std::vector<wchar_t> wide_line(command_line.size() + 1);
    std::vector<wchar_t> wide_program(argv[0].size() + 1);
    if (utf16_from_utf8(command_line.c_str(), wide_line.data()) < 0 ||
        utf16_from_utf8(argv[0].c_str(), wide_program.data()) < 0) {
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        return -1;
    }
    HANDLE reader = nullptr;
    HANDLE std_handles[3] = {inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING), nullptr,
                             inheritable_file(err, GENERIC_WRITE, CREATE_ALWAYS)};
    if (setup.console == Console::CAPTURED)
        std_handles[1] = inheritable_file(out, GENERIC_WRITE, CREATE_ALWAYS);
    else if (!console_pipe(&reader, &std_handles[1]))
        return -1;
    if (setup.console == Console::READER_GONE) {
        CloseHandle(reader);
        reader = nullptr;
    }
    // A handle the program is not given at all, as when its parent had none.
    for (int fd : setup.closed) {
        CloseHandle(std_handles[fd]);
        std_handles[fd] = nullptr;
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = std_handles[0];
    si.hStdOutput = std_handles[1];
    si.hStdError = std_handles[2];
    PROCESS_INFORMATION pi{};
    BOOL started = CreateProcessW(wide_program.data(), wide_line.data(), nullptr, nullptr, TRUE,
                                  0, nullptr, nullptr, &si, &pi);
    for (HANDLE h : std_handles)
        if (h != nullptr)
            CloseHandle(h);
    if (reader != nullptr) {
        if (started)
            read_console(reader, setup.console == Console::PIPED, piped);
        CloseHandle(reader);
    }
    if (started)
        WaitForSingleObject(pi.hProcess, INFINITE);
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    if (!started)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return static_cast<int>(code);
}
#else
// Root's power over file modes given up, for good.
const uid_t NOBODY = 65534;

bool become_nobody()
{
    const gid_t group = NOBODY;
    return setgroups(1, &group) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0 &&
           setuid(0) != 0;
}

int spawn(const std::vector<std::string> &argv, const Setup &setup, const fs::path &out,
          const fs::path &err, std::string *piped)
{
    int pipe_ends[2] = {-1, -1};
    if (setup.console != Console::CAPTURED) {
        if (pipe(pipe_ends) != 0)
            return -1;
        // One page: the program cannot have written all it has before its
        // reader goes away.
        if (setup.console != Console::PIPED)
            fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
        if (setup.console == Console::READER_GONE) {
            close(pipe_ends[0]);
            pipe_ends[0] = -1;
        }
    }
    pid_t pid = fork();
    if (pid == 0) {
        int in_fd = open("/dev/null", O_RDONLY);
        int out_fd = pipe_ends[1] >= 0 ? pipe_ends[1]
                                       : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
            dup2(err_fd, 2) < 0)
            _exit(126);
        // Nothing else of the test runner's: the program's own files must
        // take the descriptors they would take when a shell starts it.
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        for (int fd : setup.closed)
            close(fd);
        if (setup.unprivileged && geteuid() == 0 && !become_nobody())
            _exit(126);
        // As a shell starts it, whatever the test runner does with the signals.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        exec_command(argv);
    }
    if (pipe_ends[1] >= 0)
        close(pipe_ends[1]);
    if (pipe_ends[0] >= 0) {
        if (pid > 0)
            read_console(pipe_ends[0], setup.console == Console::PIPED, piped);
        close(pipe_ends[0]);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
#endif

// Windows writes each LF of standard output as CR LF: check that, then
// compare as on Linux.
void undo_line_ends(RunResult &result)
{
#ifdef _WIN32
    std::string plain;
    for (char c : result.console) {
        if (c == '\n') {
            if (plain.empty() || plain.back() != '\r')
                result.line_ends_ok = false;
            else
                plain.pop_back();
        }
        plain += c;
    }
    result.console = plain;
#else
    (void)result;
#endif
}

// The calls a fault log shows made to fail; the Windows test build writes a
// line for each and nothing else.
std::vector<std::string> injected_calls(const std::string &log, bool by_strace)
{
    if (by_strace)
        return strace_injections(log);
    std::vector<std::string> calls;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        calls.push_back(line);
    return calls;
}

#ifndef _WIN32
// The program as the user nobody can start it: the build may lie under a
// folder closed to others (a clone in /root or in a mktemp -d folder), so
// a copy goes beside the work folder, which the row opens to all.
std::string program_for_nobody(const std::string &program)
{
    const fs::path copy = capture_path("orvalinth-for-nobody");
    std::error_code failed;
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing, failed);
    if (!failed)
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, failed);
    return failed ? program : copy.string();
}
#endif

RunResult run(const std::vector<std::string> &args, const Setup &setup, const fs::path &out)
{
    std::vector<std::string> argv = setup.wrapper;
    std::string program = setup.faults.empty() ? program_path() : faulty_program_path();
#ifndef _WIN32
    if (setup.unprivileged && geteuid() == 0)
        program = program_for_nobody(program);
#endif
    const std::vector<std::string> command = program_command(args, program);
    argv.insert(argv.end(), command.begin(), command.end());
    const fs::path err = capture_path("stderr.txt");
    const fs::path log = capture_path(FAULT_LOG);
    std::error_code ignored;
    fs::remove(log, ignored);
    RunResult result;
    result.status = spawn(argv, setup, out, err, &result.console);
    result.errors = read_path(err);
    result.fault_log = read_path(log);
    result.injected =
        injected_calls(result.fault_log, !setup.wrapper.empty() && setup.wrapper[0] == "strace");
    return result;
}

}  // namespace

const std::string BANNER = "ORVALINTH - ASCII Hex to Binary Convertor - v1.01\n"
                           "Writes each pair of hex digits as one byte, 1024 bytes at most.\n"
                           "\n";
const std::string DONE = "\nDone...\n";

std::string program_path()
{
    const char *chosen = std::getenv("ORVALINTH_PROGRAM");
    if (chosen != nullptr && *chosen != '\0')
        return chosen;
#ifdef _WIN32
    return (own_folder() / "orvalinth.exe").u8string();
#else
    return (own_folder() / "orvalinth").string();
#endif
}

// strace marks each injected call, and names it first on its line, after
// the process number.
std::vector<std::string> strace_injections(const std::string &log)
{
    std::vector<std::string> calls;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" (INJECTED)") == std::string::npos)
            continue;
        const size_t name = line.find_first_not_of("0123456789 ");
        calls.push_back(line.substr(name, line.find('(', name) - name));
    }
    return calls;
}

std::string strace_unavailable()
{
#ifdef _WIN32
    return "strace traces POSIX programs only";
#else
    // Behind qemu the program's calls are made by the emulator on its
    // behalf, one for one, and strace sees them there. ptrace may be refused.
    static const bool works = [] {
        const pid_t pid = fork();
        if (pid == 0)
            exec_command({"strace", "-o", "/dev/null", "true"});
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }();
    return works ? "" : "strace cannot trace here (missing, or ptrace refused)";
#endif
}

std::string faulty_program_path()
{
#ifdef _WIN32
    return (own_folder() / "orvalinth-faults.exe").u8string();
#else
    return program_path();
#endif
}

std::string unprivileged_unavailable()
{
#ifdef _WIN32
    return "";
#else
    if (geteuid() != 0)
        return "";
    // The row opens its own folder and the one above to all; the folders
    // that hold them must let others through already.
    const fs::path root = fs::current_path().parent_path();
    for (fs::path up = root.parent_path(); ; up = up.parent_path()) {
        std::error_code failed;
        const fs::perms perms = fs::status(up, failed).permissions();
        if (failed || (perms & fs::perms::others_exec) == fs::perms::none)
            return "the work folder lies under " + up.string() +
                   ", which the user nobody cannot enter (TMPDIR names a closed folder)";
        if (up == up.parent_path())
            break;
    }
    const pid_t pid = fork();
    if (pid == 0)
        _exit(become_nobody() ? 0 : 1);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "";
    return "root cannot become the user nobody here";
#endif
}

std::vector<std::string> program_command(const std::vector<std::string> &args,
                                         const std::string &program)
{
    std::vector<std::string> argv;
    const char *emulator = std::getenv("ORVALINTH_EMULATOR");
    if (emulator != nullptr && *emulator != '\0') {
        std::istringstream words(emulator);
        for (std::string word; words >> word;)
            argv.push_back(word);
    }
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

#ifndef _WIN32
void exec_command(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}
#endif

RunResult run_orvalinth(const std::vector<std::string> &args, const Setup &setup)
{
    const fs::path out = capture_path("stdout.txt");
    RunResult result = run(args, setup, out);
    if (setup.console == Console::CAPTURED)
        result.console = read_path(out);
#ifdef _WIN32
    // What a reader got before it left may end inside a CR LF.
    if (setup.console == Console::READER_LEAVES && !result.console.empty() &&
        result.console.back() == '\r')
        result.console.pop_back();
#endif
    undo_line_ends(result);
    return result;
}

RunResult run_orvalinth(const std::vector<std::string> &args, const std::string &console_path)
{
    return run(args, Setup{}, fs::path(console_path));
}

bool under_wine()
{
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// A name as the system holds it, and back: on Windows through the program's
// own conversion, which carries a lone surrogate as the library's does not.
fs::path name_path(const std::string &name)
{
#ifdef _WIN32
    std::vector<wchar_t> wide(name.size() + 1);
    const long units = utf16_from_utf8(name.c_str(), wide.data());
    return units < 0 ? fs::path() : fs::path(std::wstring(wide.data(), static_cast<size_t>(units)));
#else
    return fs::path(name);
#endif
}

std::string path_name(const fs::path &path)
{
#ifdef _WIN32
    const std::wstring &wide = path.native();
    std::string name(wide.size() * 3 + 1, '\0');
    name.resize(utf8_from_utf16(wide.c_str(), wide.size(), &name[0]));
    return name;
#else
    return path.string();
#endif
}

void write_file(const std::string &name, const std::string &bytes)
{
    std::ofstream file(name_path(name), std::ios::binary | std::ios::trunc);
    file << bytes;
    ASSERT_TRUE(file.good()) << "cannot write " << name;
}

std::string read_file(const std::string &name)
{
    return read_path(name_path(name));
}

std::map<std::string, std::string> folder_contents(const std::string &dir)
{
    std::map<std::string, std::string> contents;
    const fs::path top = name_path(dir);
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(top)) {
        std::string name = path_name(entry.path().lexically_relative(top));
#ifdef _WIN32
        for (char &c : name)
            if (c == '\\')
                c = '/';
#endif
        contents[name] = entry.is_directory() ? "<dir>" : read_path(entry.path());
    }
    return contents;
}

void give_to_nobody(const std::string &name)
{
#ifndef _WIN32
    if (geteuid() == 0) {
        ASSERT_EQ(chown(name.c_str(), NOBODY, NOBODY), 0);
    }
#else
    (void)name;
#endif
}

std::string progress_up_to(int last)
{
    std::string text;
    for (int n = 0; n <= last; ++n) {
        char display[32];
        std::snprintf(display, sizeof display, "\rWriting : %04X", n);
        text += display;
    }
    return text;
}

void WorkFolder::SetUp()
{
    static int serial = 0;
    previous_ = fs::current_path();
    std::ostringstream name;
#ifdef _WIN32
    name << "orvalinth-test-" << GetCurrentProcessId() << "-" << ++serial;
#else
    name << "orvalinth-test-" << getpid() << "-" << ++serial;
#endif
    root_ = fs::temp_directory_path() / name.str();
    fs::remove_all(root_);
    fs::create_directories(root_ / "work");
    fs::current_path(root_ / "work");
}

void WorkFolder::TearDown()
{
    fs::current_path(previous_);
    std::error_code ignored;
    // Windows will not remove a read-only file.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root_, ignored))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}
