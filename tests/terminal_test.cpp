// The program on pseudo-terminals: each progress display shows the moment it
// is printed, while the input still arrives one pair at a time, and a
// terminal that hangs up mid-run, as the console, the output or the input, is
// a failure reported in its place.

#include "harness.hpp"

#ifdef _WIN32

TEST(Terminal, EachDisplayShowsAsItsPairArrives)
{
    GTEST_SKIP() << "pseudo-terminals and FIFOs are POSIX only";
}

#else

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

const int WAIT_MS = 10000;

// A pseudo-terminal that passes bytes as they are: no LF to CR LF, no line
// editing, CR arrives as CR.
void open_raw_terminal(int *master, int *slave)
{
    ASSERT_EQ(openpty(master, slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(*slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(*slave, TCSANOW, &raw);
}

std::string terminal_name(int slave)
{
    char name[64];
    return ttyname_r(slave, name, sizeof name) == 0 ? name : "";
}

// Starts the program with its standard output on `console` and no other
// descriptor of the test's: a terminal hangs up only once every copy of its
// master is closed. `wrapper` words run before it (strace).
pid_t start_program(const std::vector<std::string> &args, int console,
                    const std::vector<std::string> &wrapper)
{
    std::vector<std::string> command = wrapper;
    const std::vector<std::string> program = program_command(args);
    command.insert(command.end(), program.begin(), program.end());
    pid_t pid = fork();
    if (pid == 0) {
        dup2(console, 1);
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        exec_command(command);
    }
    return pid;
}

// Reads the terminal until `text` has shown after `from`; false on time-out
// or when the program closed the terminal first.
bool wait_for(int terminal, std::string &screen, size_t &from, const std::string &text)
{
    for (;;) {
        size_t at = screen.find(text, from);
        if (at != std::string::npos) {
            from = at + text.size();
            return true;
        }
        pollfd p{terminal, POLLIN, 0};
        if (poll(&p, 1, WAIT_MS) <= 0)
            return false;
        char buffer[4096];
        ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        screen.append(buffer, static_cast<size_t>(n));
    }
}

// A writer can open a FIFO only once the reader has; never wait for ever.
int open_fifo_for_writing(const char *path)
{
    for (int tries = 0; tries < WAIT_MS / 10; ++tries) {
        int fd = open(path, O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, 0);
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// What /proc tells of a process: the bytes its reads have returned, and
// whether it is asleep. Both -1 where /proc does not say.
long bytes_read(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// The state letter /proc gives a process: S asleep, Z ended.
char state(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() ? line[end + 2] : '?';
}

bool asleep(pid_t pid)
{
    return state(pid) == 'S';
}

// Waits until the process is asleep; false when it ended first.
bool asleep_before_end(pid_t pid)
{
    for (int tries = 0; tries < WAIT_MS / 10; ++tries) {
        const char now = state(pid);
        if (now == 'S')
            return true;
        if (now == 'Z')
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits until the process has read `count` more bytes than `before` and is
// asleep in its next read.
bool wait_until_read(pid_t pid, long before, long count)
{
    for (int tries = 0; tries < WAIT_MS / 10; ++tries) {
        if (bytes_read(pid) >= before + count && asleep(pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class Terminal : public WorkFolder {
protected:
    void SetUp() override
    {
        WorkFolder::SetUp();
        open_raw_terminal(&console_, &console_slave_);
    }
    void TearDown() override
    {
        // A run left waiting by a failed check would hold the test's output open.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(console_);
        close(console_slave_);
        WorkFolder::TearDown();
    }
    void start(const std::vector<std::string> &args, const std::vector<std::string> &wrapper = {})
    {
        pid_ = start_program(args, console_slave_, wrapper);
        ASSERT_GT(pid_, 0);
    }
    // The exit status of the finished run, or -1 when it did not exit.
    int exit_status()
    {
        int status = 0;
        const pid_t pid = pid_;
        pid_ = -1;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
    pid_t pid_ = -1;
    int console_ = -1;        // what the test reads of the program's console
    int console_slave_ = -1;  // the program's standard output
    std::string screen_;
    size_t seen_ = 0;
};

TEST_F(Terminal, EachDisplayShowsAsItsPairArrives)
{
    ASSERT_EQ(mkfifo("in.fifo", 0600), 0);
    start({"in.fifo", "out.bin"});

    const int fifo = open_fifo_for_writing("in.fifo");
    ASSERT_GE(fifo, 0) << "the program never opened its input";
    const char *pairs[] = {"0A", "1b", "FF"};
    for (int i = 0; i < 3; ++i) {
        const std::string display = "\rWriting : 000" + std::to_string(i);
        ASSERT_TRUE(wait_for(console_, screen_, seen_, display))
            << "display " << i << " did not show before its pair was sent; screen: "
            << ::testing::PrintToString(screen_);
        ASSERT_EQ(write(fifo, pairs[i], 2), 2);
    }
    ASSERT_TRUE(wait_for(console_, screen_, seen_, "\rWriting : 0003"));
    EXPECT_EQ(screen_.find("Done"), std::string::npos) << "the run ended before its input did";
    close(fifo);
    EXPECT_TRUE(wait_for(console_, screen_, seen_, DONE));

    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(screen_, BANNER + progress_up_to(3) + "\n" + DONE);
    EXPECT_EQ(read_file("out.bin"), "\x0A\x1B\xFF");
}

// A terminal as the output file is line-buffered, so the byte 0x0A is written
// at once: hung up, that write fails inside the loop, and the run stops there.
TEST_F(Terminal, OutputHungUpFailsTheWriteInTheLoop)
{
    int output = -1;
    int output_slave = -1;
    open_raw_terminal(&output, &output_slave);
    ASSERT_EQ(mkfifo("in.fifo", 0600), 0);
    start({"in.fifo", terminal_name(output_slave)});
    close(output_slave);

    const int fifo = open_fifo_for_writing("in.fifo");
    ASSERT_GE(fifo, 0) << "the program never opened its input";
    ASSERT_TRUE(wait_for(console_, screen_, seen_, "\rWriting : 0000"));
    close(output);
    ASSERT_EQ(write(fifo, "0A1b", 4), 4);
    close(fifo);
    ASSERT_TRUE(wait_for(console_, screen_, seen_, DONE));

    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(screen_, BANNER + progress_up_to(0) + "\n\nError: file write failed!" + "\n" + DONE);
}

// Every message after the hang-up is lost while the last flush has nothing
// left to fail on: the run must still end with status 1.
TEST_F(Terminal, ConsoleHungUpFailsTheRun)
{
    ASSERT_EQ(mkfifo("in.fifo", 0600), 0);
    start({"in.fifo", "out.bin"});

    const int fifo = open_fifo_for_writing("in.fifo");
    ASSERT_GE(fifo, 0) << "the program never opened its input";
    ASSERT_TRUE(wait_for(console_, screen_, seen_, "\rWriting : 0000"));
    close(console_);
    console_ = -1;
    ASSERT_EQ(write(fifo, "0A1b", 4), 4);
    close(fifo);

    EXPECT_EQ(exit_status(), 1);
    EXPECT_EQ(read_file("out.bin"), "\x0A\x1B");
}

// The look-ahead after a CR meets the input's hang-up: the pair "1" CR is
// complete, so its byte is written, and the loop stops at the error
// indicator with no further display.
TEST_F(Terminal, ReadErrorInTheLookAheadAfterCr)
{
    int input = -1;
    int input_slave = -1;
    open_raw_terminal(&input, &input_slave);
    start({terminal_name(input_slave), "out.bin"});

    ASSERT_TRUE(wait_for(console_, screen_, seen_, "\rWriting : 0000"));
    const long before = bytes_read(pid_);
    if (before < 0)
        GTEST_SKIP() << "/proc does not tell how much the program has read";
    ASSERT_EQ(write(input, "1\r", 2), 2);
    // Hung up while it waits for the byte after the CR, the read fails; hung
    // up any earlier, the queued bytes would be thrown away.
    ASSERT_TRUE(wait_until_read(pid_, before, 2)) << "the program never read the pair";
    close(input);
    ASSERT_TRUE(wait_for(console_, screen_, seen_, DONE));
    close(input_slave);

    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(screen_, BANNER + progress_up_to(0) + "\n\nError: file read failed!" + "\n" + DONE);
    // The CR may have begun a CR LF: the pair was never read whole.
    EXPECT_EQ(read_file("out.bin"), "");
}

// A FIFO as the output is opened for writing only, and so waits for a
// reader: nothing is converted into a pipe that nobody reads.
TEST_F(Terminal, FifoOutputWaitsForItsReader)
{
    write_file("in.txt", "0A1b");
    ASSERT_EQ(mkfifo("out.fifo", 0600), 0);
    start({"in.txt", "out.fifo"});
    ASSERT_TRUE(wait_for(console_, screen_, seen_, BANNER));
    ASSERT_TRUE(asleep_before_end(pid_)) << "the run did not wait for a reader of its output";

    const int reader = open("out.fifo", O_RDONLY);
    ASSERT_GE(reader, 0);
    std::string got;
    char buffer[64];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<size_t>(n));
    close(reader);
    ASSERT_TRUE(wait_for(console_, screen_, seen_, DONE));

    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(screen_, BANNER + progress_up_to(2) + "\n" + DONE);
    EXPECT_EQ(got, "\x0A\x1B");
}

// A terminal as the output takes the byte 0x0A at once: that write fails in
// the loop, and the close fails after it. One failure, one message.
TEST_F(Terminal, WriteAndCloseFailuresGiveOneMessage)
{
    const std::string why = strace_unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    int output = -1;
    int output_slave = -1;
    open_raw_terminal(&output, &output_slave);
    const std::string name = terminal_name(output_slave);
    write_file("in.txt", "0A1b");
    // A sanitized build's leak check cannot run under a tracer.
    start({"in.txt", name},
          {"strace", "-f", "-o", "../faults.log", "--quiet=attach,exit,path-resolution", "-E",
           "ASAN_OPTIONS=detect_leaks=0", "-P", name, "-e", "trace=write,close", "-e",
           "inject=write:error=EIO:when=1", "-e", "inject=close:error=EIO:when=1"});
    ASSERT_TRUE(wait_for(console_, screen_, seen_, DONE));

    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(screen_, BANNER + progress_up_to(0) + "\n\nError: file write failed!" + "\n" + DONE);
    EXPECT_EQ(strace_injections(read_file("../faults.log")),
              (std::vector<std::string>{"write", "close"}));
    close(output);
    close(output_slave);
}

}  // namespace

#endif
