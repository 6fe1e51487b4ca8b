// On a terminal each progress display must show the moment it is printed,
// while the input still arrives one pair at a time through a FIFO.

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
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

const int WAIT_MS = 10000;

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

class Terminal : public WorkFolder {};

TEST_F(Terminal, EachDisplayShowsAsItsPairArrives)
{
    ASSERT_EQ(mkfifo("in.fifo", 0600), 0);
    int terminal = -1;
    int child_side = -1;
    ASSERT_EQ(openpty(&terminal, &child_side, nullptr, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(child_side, &raw);
    cfmakeraw(&raw);  // the bytes as printed, no LF to CR LF
    tcsetattr(child_side, TCSANOW, &raw);

    const std::string program = program_path();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(child_side, 1);
        close(terminal);
        close(child_side);
        execl(program.c_str(), program.c_str(), "in.fifo", "out.bin", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(child_side);
    ASSERT_GT(pid, 0);

    const int fifo = open_fifo_for_writing("in.fifo");
    ASSERT_GE(fifo, 0) << "the program never opened its input";
    std::string screen;
    size_t seen = 0;
    const char *pairs[] = {"0A", "1b", "FF"};
    for (int i = 0; i < 3; ++i) {
        const std::string display = "\rWriting : 000" + std::to_string(i);
        ASSERT_TRUE(wait_for(terminal, screen, seen, display))
            << "display " << i << " did not show before its pair was sent; screen: "
            << ::testing::PrintToString(screen);
        ASSERT_EQ(write(fifo, pairs[i], 2), 2);
    }
    ASSERT_TRUE(wait_for(terminal, screen, seen, "\rWriting : 0003"));
    EXPECT_EQ(screen.find("Done"), std::string::npos) << "the run ended before its input did";
    close(fifo);
    EXPECT_TRUE(wait_for(terminal, screen, seen, "\nDone...\n"));

    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(screen, "ORVALINTH - ASCII Hex to Binary Convertor - v1.01\n"
                      "Writes each pair of hex digits as one byte, 1024 bytes at most.\n\n" +
                          progress_up_to(3) + "\n\nDone...\n");
    EXPECT_EQ(read_file("out.bin"), "\x0A\x1B\xFF");
}

}  // namespace

#endif
