// The program end to end: each row one command line, the console text, the
// exit status and everything left in the folder afterwards.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "harness.hpp"

namespace fs = std::filesystem;

namespace {

const std::string USAGE = "\nusage: orvalinth <input-filename> <output-filename>\n\n";
const std::string WRITE_FAILED = "\n\nError: file write failed!";
const std::string READ_FAILED = "\n\nError: file read failed!";

using Files = std::map<std::string, std::string>;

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

// A successful conversion of `bytes` pairs, as the console shows it.
std::string converted(int bytes)
{
    return BANNER + progress_up_to(bytes) + "\n" + DONE;
}

// Pair i spells the byte i % 256, in lower and upper case by turns.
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

// Bytes 0x00 to 0xFF in order: the Ctrl-Z at 0x1A ends the data after 13 pairs.
std::string every_byte()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

std::string hex_digits_ab(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i % 2 ? 'b' : 'A';
    return text;
}

enum class Only { ANYWHERE, POSIX, WINDOWS };

struct Case {
    std::string name;
    Files before;  // the folder before the run
    std::vector<std::string> args;
    std::string console;
    int status;
    Files after;  // the whole folder after the run
    Only only = Only::ANYWHERE;
    void (*prepare)() = nullptr;  // links and folders that `before` cannot state
};

// Test names say enough; the default would print the whole row as bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

const Files SOME = {{"in.txt", "0A1b"}, {"out.bin", "old"}};

std::vector<Case> cases()
{
    const std::string pairs_1023 = hex_pairs(1023);
    const std::string pairs_1024 = hex_pairs(1024);
    const std::string pairs_2048 = hex_pairs(2048);
    // At the limit the loop stops without a last display: 03FF stays shown.
    const std::string at_limit = BANNER + progress_up_to(1023) + "\n" + DONE;
    return {
        {"NoArguments", SOME, {}, USAGE, 1, SOME},
        {"OneArgument", SOME, {"in.txt"}, USAGE, 1, SOME},
        {"ThreeArguments", SOME, {"in.txt", "out.bin", "x"}, USAGE, 1, SOME},

        {"MixedCasePairs", {{"in.txt", "0A1b"}}, {"in.txt", "out.bin"}, converted(2), 0,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}},
        {"EmptyInput", {{"in.txt", ""}}, {"in.txt", "out.bin"}, converted(0), 0,
         {{"in.txt", ""}, {"out.bin", ""}}},
        {"OneCharacter", {{"in.txt", "7"}}, {"in.txt", "out.bin"}, converted(0), 0,
         {{"in.txt", "7"}, {"out.bin", ""}}},
        {"HighestByte", {{"in.txt", "fF"}}, {"in.txt", "out.bin"}, converted(1), 0,
         {{"in.txt", "fF"}, {"out.bin", "\xFF"}}},
        {"NonDigitHigh", {{"in.txt", "G1"}}, {"in.txt", "out.bin"}, converted(1), 0,
         {{"in.txt", "G1"}, {"out.bin", "\x01"}}},
        {"NonDigitLow", {{"in.txt", "1G"}}, {"in.txt", "out.bin"}, converted(1), 0,
         {{"in.txt", "1G"}, {"out.bin", "\x10"}}},
        {"SeparatorsAreData", {{"in.txt", "12 34\t5"}}, {"in.txt", "out.bin"}, converted(3), 0,
         {{"in.txt", "12 34\t5"}, {"out.bin", std::string("\x12\x03\x40", 3)}}},
        {"OddCharacterDropped", {{"in.txt", "01234"}}, {"in.txt", "out.bin"}, converted(2), 0,
         {{"in.txt", "01234"}, {"out.bin", "\x01\x23"}}},
        {"Pairs1023", {{"in.txt", pairs_1023}}, {"in.txt", "out.bin"}, converted(1023), 0,
         {{"in.txt", pairs_1023}, {"out.bin", counting_bytes(1023)}}},
        {"Pairs1024", {{"in.txt", pairs_1024}}, {"in.txt", "out.bin"},
         at_limit, 0,
         {{"in.txt", pairs_1024}, {"out.bin", counting_bytes(1024)}}},
        {"Pairs2048LeftOverIgnored", {{"in.txt", pairs_2048}}, {"in.txt", "out.bin"},
         at_limit, 0,
         {{"in.txt", pairs_2048}, {"out.bin", counting_bytes(1024)}}},

        // The text rules: CR LF reads as LF, a lone CR as itself, Ctrl-Z ends the data.
        {"CrLfReadAsLf", {{"in.txt", "0A\r\n1B"}}, {"in.txt", "out.bin"}, converted(2), 0,
         {{"in.txt", "0A\r\n1B"}, {"out.bin", "\x0A\x01"}}},
        {"LoneCrKept", {{"in.txt", "0A\r1B"}}, {"in.txt", "out.bin"}, converted(2), 0,
         {{"in.txt", "0A\r1B"}, {"out.bin", "\x0A\x01"}}},
        {"CrAtEnd", {{"in.txt", "1\r"}}, {"in.txt", "out.bin"}, converted(1), 0,
         {{"in.txt", "1\r"}, {"out.bin", "\x10"}}},
        {"CrCrLf", {{"in.txt", "\r\r\n"}}, {"in.txt", "out.bin"}, converted(1), 0,
         {{"in.txt", "\r\r\n"}, {"out.bin", std::string(1, '\0')}}},
        {"CtrlZEndsData", {{"in.txt", "0A1B\x1A" "2C"}}, {"in.txt", "out.bin"}, converted(2), 0,
         {{"in.txt", "0A1B\x1A" "2C"}, {"out.bin", "\x0A\x1B"}}},
        {"CtrlZInsidePair", {{"in.txt", "0A1\x1A" "2C"}}, {"in.txt", "out.bin"}, converted(1), 0,
         {{"in.txt", "0A1\x1A" "2C"}, {"out.bin", "\x0A"}}},
        {"CrBeforeCtrlZ", {{"in.txt", "1\r\x1A" "2C"}}, {"in.txt", "out.bin"}, converted(1), 0,
         {{"in.txt", "1\r\x1A" "2C"}, {"out.bin", "\x10"}}},

        // Input that is no text at all.
        {"EveryByteValue", {{"in.txt", every_byte()}}, {"in.txt", "out.bin"}, converted(13), 0,
         {{"in.txt", every_byte()}, {"out.bin", std::string(13, '\0')}}},
        {"HighBytesAreNoDigits", {{"in.txt", every_byte().substr(0x80)}}, {"in.txt", "out.bin"},
         converted(64), 0,
         {{"in.txt", every_byte().substr(0x80)}, {"out.bin", std::string(64, '\0')}}},
        {"RunOfCr", {{"in.txt", std::string(5000, '\r')}}, {"in.txt", "out.bin"},
         at_limit, 0,
         {{"in.txt", std::string(5000, '\r')}, {"out.bin", std::string(1024, '\0')}}},
        {"RunOfCtrlZ", {{"in.txt", std::string(5000, '\x1A')}}, {"in.txt", "out.bin"},
         converted(0), 0, {{"in.txt", std::string(5000, '\x1A')}, {"out.bin", ""}}},
        {"RunOfNul", {{"in.txt", std::string(5000, '\0')}}, {"in.txt", "out.bin"},
         at_limit, 0,
         {{"in.txt", std::string(5000, '\0')}, {"out.bin", std::string(1024, '\0')}}},
        // Huge and endless inputs stop at the limit.
        {"HugeSparseInput", {}, {"../huge.hex", "out.bin"},
         at_limit, 0, {{"out.bin", std::string(1024, '\xAB')}},
         Only::ANYWHERE, [] {
             write_file("../huge.hex", hex_digits_ab(2048));
             fs::resize_file("../huge.hex", std::uintmax_t(1) << 30);
         }},
        {"EndlessInput", {}, {"/dev/zero", "out.bin"}, at_limit,
         0, {{"out.bin", std::string(1024, '\0')}}, Only::POSIX},

        {"ExistingOutputReplaced", {{"in.txt", "41"}, {"out.bin", "old contents"}},
         {"in.txt", "out.bin"}, converted(1), 0, {{"in.txt", "41"}, {"out.bin", "A"}}},
        {"ExistingOutputEmptied", {{"in.txt", ""}, {"out.bin", "old contents"}},
         {"in.txt", "out.bin"}, converted(0), 0, {{"in.txt", ""}, {"out.bin", ""}}},
        {"MissingInputKeepsOutput", {{"out.bin", "keep"}}, {"missing.txt", "out.bin"},
         BANNER + open_failed("missing.txt"), 0, {{"out.bin", "keep"}}},
        {"MissingInputCreatesNothing", {}, {"missing.txt", "out.bin"},
         BANNER + open_failed("missing.txt"), 0, {}},
        {"OutputInMissingFolder", {{"in.txt", "41"}}, {"in.txt", "nodir/out.bin"},
         BANNER + create_failed("nodir/out.bin"), 0, {{"in.txt", "41"}}},
        {"OutputIsFolder", {{"in.txt", "41"}}, {"in.txt", "sub"}, BANNER + create_failed("sub"), 0,
         {{"in.txt", "41"}, {"sub", "<dir>"}}, Only::ANYWHERE, [] { fs::create_directory("sub"); }},
        {"DashNamesAreFiles", {{"-h", "41"}}, {"-h", "--"}, converted(1), 0,
         {{"-h", "41"}, {"--", "A"}}},
        // Names beyond ASCII are the very names given, on Windows too; in a
        // redirected message they stand in UTF-8.
        {"GreekNames", {{"αβγ.hex", "41"}}, {"αβγ.hex", "δέλτα.bin"}, converted(1), 0,
         {{"αβγ.hex", "41"}, {"δέλτα.bin", "A"}}},
        {"CjkNames", {{"数据.hex", "4a"}}, {"数据.hex", "输出.bin"}, converted(1), 0,
         {{"数据.hex", "4a"}, {"输出.bin", "J"}}},
        {"EmojiNames", {{"🙂.hex", "2A"}}, {"🙂.hex", "💾.bin"}, converted(1), 0,
         {{"🙂.hex", "2A"}, {"💾.bin", "*"}}},
        {"Latin1Names", {{"données.hex", "e9"}}, {"données.hex", "résumé.bin"}, converted(1),
         0, {{"données.hex", "e9"}, {"résumé.bin", "\xE9"}}},
        // An ANSI code page would squeeze Ω into the O of another file.
        {"LookAlikeOutputLeftAlone", {{"in.hex", "41"}, {"Ob.bin", "keep"}}, {"in.hex", "Ωb.bin"},
         converted(1), 0, {{"in.hex", "41"}, {"Ob.bin", "keep"}, {"Ωb.bin", "A"}}},
        {"LookAlikeInputNotRead", {{"Ob.hex", "41"}}, {"Ωb.hex", "out.bin"},
         BANNER + open_failed("Ωb.hex"), 0, {{"Ob.hex", "41"}}},
        {"NamesInMessages", {{"in.hex", "41"}}, {"in.hex", "无/Ωμέγα.bin"},
         BANNER + create_failed("无/Ωμέγα.bin"), 0, {{"in.hex", "41"}}},
        // A lone surrogate names no file on Windows, and no look-alike of one
        // either; the message shows U+FFFD in its place.
        {"LoneSurrogateInput", {{"in.hex", "41"}}, {"\xED\xB0\x80.hex", "out.bin"},
         BANNER + open_failed("\xEF\xBF\xBD.hex"), 0, {{"in.hex", "41"}}, Only::WINDOWS},
        {"LoneSurrogateOutput", {{"in.hex", "41"}}, {"in.hex", "a\xED\xA0\xBD.bin"},
         BANNER + create_failed("a\xEF\xBF\xBD.bin"), 0, {{"in.hex", "41"}}, Only::WINDOWS},

        {"PercentInMissingInput", {}, {"%s%n%x.txt", "out.bin"},
         BANNER + open_failed("%s%n%x.txt"), 0, {}},
        {"PercentInOutput", {{"in.txt", "41"}}, {"in.txt", "%s%n.bin"}, converted(1), 0,
         {{"in.txt", "41"}, {"%s%n.bin", "A"}}},
        {"PercentInUncreatableOutput", {{"in.txt", "41"}}, {"in.txt", "%n/%s"},
         BANNER + create_failed("%n/%s"), 0, {{"in.txt", "41"}}},

        // The same file as input and output is refused before the output is emptied.
        {"SameName", {{"a", "41"}}, {"a", "a"}, BANNER + is_input("a"), 0, {{"a", "41"}}},
        {"SameFileOtherSpelling", {{"a", "41"}}, {"a", "./a"}, BANNER + is_input("./a"), 0,
         {{"a", "41"}}},
        {"SameFileSymbolicLink", {{"a", "41"}}, {"a", "l"}, BANNER + is_input("l"), 0,
         {{"a", "41"}, {"l", "41"}}, Only::POSIX, [] { fs::create_symlink("a", "l"); }},
        {"SameFileHardLink", {{"a", "41"}}, {"a", "h"}, BANNER + is_input("h"), 0,
         {{"a", "41"}, {"h", "41"}}, Only::ANYWHERE, [] { fs::create_hard_link("a", "h"); }},
        {"EqualContentIsAnotherFile", {{"a", "41"}, {"b", "41"}}, {"a", "b"}, converted(1), 0,
         {{"a", "41"}, {"b", "A"}}},

        {"FolderAsInput", {{"out.bin", "keep"}}, {"sub", "out.bin"}, BANNER + open_failed("sub"),
         0, {{"out.bin", "keep"}, {"sub", "<dir>"}}, Only::ANYWHERE,
         [] { fs::create_directory("sub"); }},
        // The full device takes the buffer only when it is flushed.
        {"FullDevice", {{"in.txt", "0A1b"}}, {"in.txt", "/dev/full"},
         BANNER + progress_up_to(2) + WRITE_FAILED + "\n" + DONE, 0, {{"in.txt", "0A1b"}},
         Only::POSIX},
        // Reading the process's own memory at address 0 fails with EIO.
        {"ReadError", {}, {"/proc/self/mem", "out.bin"},
         BANNER + progress_up_to(0) + READ_FAILED + "\n" + DONE, 0, {{"out.bin", ""}},
         Only::POSIX},
    };
}

class Cli : public WorkFolder, public ::testing::WithParamInterface<Case> {};

TEST_P(Cli, Run)
{
    const Case &c = GetParam();
#ifdef _WIN32
    if (c.only == Only::POSIX)
        GTEST_SKIP() << "needs a POSIX device, file or link that Windows does not have";
#else
    if (c.only == Only::WINDOWS)
        GTEST_SKIP() << "Windows names only: elsewhere any bytes are a name";
#endif
    for (const auto &[name, bytes] : c.before)
        write_file(name, bytes);
    if (c.prepare != nullptr)
        c.prepare();

    const RunResult result = run_orvalinth(c.args);

    EXPECT_EQ(result.console, c.console);
    EXPECT_TRUE(result.line_ends_ok) << "a line end reached standard output as a bare LF";
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(folder_contents("."), c.after);
#ifndef _WIN32
    // Under wine the emulator itself may write here.
    EXPECT_EQ(result.errors, "");
#endif
}

INSTANTIATE_TEST_SUITE_P(Table, Cli, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });

}  // namespace

namespace {

// Console text that cannot be written is lost to a script that reads it: the
// exit status says so, and the conversion itself is unharmed.
TEST_F(WorkFolder, UnwritableConsoleFailsTheRun)
{
#ifdef _WIN32
    GTEST_SKIP() << "there is no full device on Windows";
#else
    write_file("in.txt", "0A1b");
    const RunResult converted = run_orvalinth({"in.txt", "out.bin"}, "/dev/full");
    EXPECT_EQ(converted.status, 1);
    EXPECT_EQ(read_file("out.bin"), "\x0A\x1B");
    EXPECT_EQ(converted.errors, "");
    EXPECT_EQ(run_orvalinth({}, "/dev/full").status, 1);
#endif
}

}  // namespace
