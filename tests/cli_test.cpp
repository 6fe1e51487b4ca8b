// The program end to end: each row one command line, the console text, the
// exit status and everything left in the folder afterwards.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "table.hpp"

namespace fs = std::filesystem;

namespace {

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

const Files SOME = {{"in.txt", "0A1b"}, {"out.bin", "old"}};

// count CJK characters, cycling through a few.
std::string cjk(int count)
{
    const char *characters[] = {"数", "据", "输", "出", "文", "件"};
    std::string text;
    for (int i = 0; i < count; ++i)
        text += characters[i % 6];
    return text;
}

// Made as the user nobody runs it: the folders open to all, the input
// readable, the output existing, the user's own and writable only.
void write_only_output()
{
    namespace fs = std::filesystem;
    fs::permissions("..", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(".", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions("in.txt", fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
    give_to_nobody("out.bin");
    fs::permissions("out.bin", fs::perms::owner_write);
}

Setup unprivileged()
{
    Setup setup;
    setup.unprivileged = true;
    return setup;
}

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
        // Windows may hold a name with a lone surrogate: it opens that very
        // name. A redirected message shows U+FFFD in its place, since UTF-8
        // has no form for it, while a character just below the surrogates
        // stays itself.
        {"LoneSurrogateInput", {{"\xED\xB0\x80.hex", "41"}}, {"\xED\xB0\x80.hex", "out.bin"},
         converted(1), 0, {{"\xED\xB0\x80.hex", "41"}, {"out.bin", "A"}}, Only::NATIVE_WINDOWS},
        {"LoneSurrogateOutput", {{"in.hex", "41"}}, {"in.hex", "a\xED\xA0\xBD.bin"}, converted(1),
         0, {{"in.hex", "41"}, {"a\xED\xA0\xBD.bin", "A"}}, Only::NATIVE_WINDOWS},
        {"LoneSurrogatesInMessage", {}, {"\xED\xA0\x80-\xED\xBF\xBF.hex", "out.bin"},
         BANNER + open_failed("\xEF\xBF\xBD-\xEF\xBF\xBD.hex"), 0, {}, Only::WINDOWS},
        {"HangulInMessage", {}, {"\xED\x95\x9C.hex", "out.bin"},
         BANNER + open_failed("\xED\x95\x9C.hex"), 0, {}},
        {"LastCharacterBeforeSurrogatesInMessage", {}, {"\xED\x9F\xBB.hex", "out.bin"},
         BANNER + open_failed("\xED\x9F\xBB.hex"), 0, {}},
        // Long names in a script of three bytes a character: the arguments
        // and the names' UTF-16 have room for every one of them.
        {"LongCjkNames", {}, {cjk(80) + "/" + cjk(40) + ".hex", cjk(80) + "/" + cjk(60) + ".bin"},
         converted(1), 0,
         {{cjk(80), "<dir>"},
          {cjk(80) + "/" + cjk(40) + ".hex", "41"},
          {cjk(80) + "/" + cjk(60) + ".bin", "A"}},
         Only::ANYWHERE, [] {
             std::filesystem::create_directory(name_path(cjk(80)));
             write_file(cjk(80) + "/" + cjk(40) + ".hex", "41");
         }},
        {"LongCjkNameInMessage", {}, {cjk(120) + ".hex", cjk(150) + ".bin"},
         BANNER + open_failed(cjk(120) + ".hex"), 0, {}},
        // Program name and arguments all of three bytes a character fill the
        // arguments' UTF-8 to its last byte: a block short by one overruns,
        // which wine's heap checker reports.
        {"EveryArgumentThreeBytesACharacter", {{"数据", "41"}}, {"数据", "输出"}, converted(1), 0,
         {{"数据", "41"}, {"输出", "A"}}, Only::WINDOWS, nullptr, [] {
             Setup setup;
             setup.program_name = "转换器";
             return setup;
         }()},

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

        // A file without write permission is still a file to read: on
        // Windows it has the read-only attribute, which is no folder's.
        {"ReadOnlyInput", {{"in.txt", "0A1b"}}, {"in.txt", "out.bin"}, converted(2), 0,
         {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::ANYWHERE, [] {
             fs::permissions("in.txt", fs::perms::owner_write | fs::perms::group_write |
                                           fs::perms::others_write,
                             fs::perm_options::remove);
         }},
        // A file its user may write but not read is an output all the same.
        {"WriteOnlyOutput", {{"in.txt", "0A1b"}, {"out.bin", "old"}}, {"in.txt", "out.bin"},
         converted(2), 0, {{"in.txt", "0A1b"}, {"out.bin", "\x0A\x1B"}}, Only::POSIX,
         write_only_output, unprivileged()},
        // Names that Windows refuses cannot be created, and are not the input.
        {"OutputNameWithLessThan", {{"in.txt", "41"}}, {"in.txt", "a<b.bin"},
         BANNER + create_failed("a<b.bin"), 0, {{"in.txt", "41"}}, Only::WINDOWS},
        {"OutputNameWithBar", {{"in.txt", "41"}}, {"in.txt", "a|b.bin"},
         BANNER + create_failed("a|b.bin"), 0, {{"in.txt", "41"}}, Only::WINDOWS},
        {"OutputNameWithQuote", {{"in.txt", "41"}}, {"in.txt", "a\"b.bin"},
         BANNER + create_failed("a\"b.bin"), 0, {{"in.txt", "41"}}, Only::WINDOWS},

        // A device has no file to empty, and is no folder.
        {"NullDeviceAsInput", {{"out.bin", "old"}}, {null_device(), "out.bin"}, converted(0), 0,
         {{"out.bin", ""}}},
        {"NullDeviceAsOutput", {{"in.txt", "0A1b"}}, {"in.txt", null_device()}, converted(2), 0,
         {{"in.txt", "0A1b"}}},
        {"FolderAsInput", {{"out.bin", "keep"}}, {"sub", "out.bin"}, BANNER + open_failed("sub"),
         0, {{"out.bin", "keep"}, {"sub", "<dir>"}}, Only::ANYWHERE,
         [] { fs::create_directory("sub"); }},
        // The full device takes the buffer only when it is flushed.
        {"FullDevice", {{"in.txt", "0A1b"}}, {"in.txt", full_device()},
         BANNER + progress_up_to(2) + WRITE_FAILED + "\n" + DONE, 0, {{"in.txt", "0A1b"}},
         Only::POSIX_OR_WINE},
        // Reading the process's own memory at address 0 fails with EIO.
        {"ReadError", {}, {"/proc/self/mem", "out.bin"},
         BANNER + progress_up_to(0) + READ_FAILED + "\n" + DONE, 0, {{"out.bin", ""}},
         Only::POSIX_OR_WINE},
    };
}

INSTANTIATE_TEST_SUITE_P(Cli, Rows, ::testing::ValuesIn(cases()), row_name);

// Console text that cannot be written is lost to a script that reads it: the
// exit status says so, and the conversion itself is unharmed.
TEST_F(WorkFolder, UnwritableConsoleFailsTheRun)
{
    const std::string full = full_device();
    if (full.empty())
        GTEST_SKIP() << "there is no full device on Windows";
    write_file("in.txt", "0A1b");
    const RunResult converted = run_orvalinth({"in.txt", "out.bin"}, full);
    EXPECT_EQ(converted.status, 1);
    EXPECT_EQ(read_file("out.bin"), "\x0A\x1B");
#ifndef _WIN32
    EXPECT_EQ(converted.errors, "");
#endif
    EXPECT_EQ(run_orvalinth({}, full).status, 1);
}

// Files past 4 GiB, sparse, as a 32-bit build meets them: an input that
// begins with its pairs converts, and an older output of that size is
// emptied and replaced. Without large-file support there the input cannot
// be opened and the output's name cannot be examined.
TEST_F(WorkFolder, FilesPastFourGiB)
{
    const std::uintmax_t BIG = (std::uintmax_t{5} << 30) + 3;
    write_file("in.txt", "0A1b");
    write_file("out.bin", "old");
    std::error_code failed;
    fs::resize_file(name_path("in.txt"), BIG, failed);
    if (!failed)
        fs::resize_file(name_path("out.bin"), BIG, failed);
    if (failed)
        GTEST_SKIP() << "this file system cannot hold a file of 5 GiB: " << failed.message();
    const RunResult result = run_orvalinth({"in.txt", "out.bin"});
    // The rest of the input is NUL characters, each a digit of value 0.
    EXPECT_EQ(result.console, BANNER + progress_up_to(1023) + "\n" + DONE);
    EXPECT_EQ(result.status, 0);
    // Read back only once it is small: a 32-bit test cannot hold 5 GiB.
    ASSERT_EQ(fs::file_size(name_path("out.bin")), 1024u);
    EXPECT_EQ(read_file("out.bin"), "\x0A\x1B" + std::string(1022, '\0'));
    EXPECT_EQ(fs::file_size(name_path("in.txt")), BIG);
    std::FILE *input = std::fopen(name_path("in.txt").string().c_str(), "rb");
    ASSERT_NE(input, nullptr);
    char start[5] = {};
    EXPECT_EQ(std::fread(start, 1, 4, input), 4u);
    std::fclose(input);
    EXPECT_STREQ(start, "0A1b");
}

}  // namespace
