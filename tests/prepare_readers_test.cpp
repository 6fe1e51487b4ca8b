// Every reader on every committed fixture, in process: a fixture that is
// read must be held by exactly one reader, with its bytes, and every other
// reader must say it does not apply, so that no reader holds or refuses
// what is not its kind; a fixture that is refused must be refused by the
// readers' verdicts themselves.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dumplines.hpp"
#include "prepare.hpp"

namespace {

std::string slurp(const std::string &path)
{
    std::string bytes;
    FILE *in = fopen(path.c_str(), "rb");
    if (in == nullptr)
        return bytes;
    char buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.append(buffer, n);
    fclose(in);
    return bytes;
}

std::string hex_of(const unsigned char *data, size_t size)
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex += DIGITS[data[i] >> 4];
        hex += DIGITS[data[i] & 15];
    }
    return hex;
}

std::vector<std::string> fields_of(const std::string &line)
{
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        const size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos)
            return fields;
        at = tab + 1;
    }
}

TEST(Readers, EachFixtureHeldByOneReaderOrRefused)
{
    const std::string folder = PREPARE_FIXTURES;
    const std::string table = slurp(folder + "/cases.tsv");
    ASSERT_FALSE(table.empty()) << "no table at " << folder;
    size_t rows = 0, at = 0;
    while (at < table.size()) {
        size_t end = table.find('\n', at);
        if (end == std::string::npos)
            end = table.size();
        const std::string line = table.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = fields_of(line);
        ASSERT_GE(f.size(), 3u) << line;
        const std::string &name = f[0], &option = f[1];
        std::string expected = f[2];
        // --kind chooses among the readers, which this row is about.
        if (option.rfind("--kind", 0) == 0)
            continue;
        Choice choice{nullptr, 0, 0};
        std::string chosen;
        if (option == "--file-order")
            choice.file_order = 1;
        else if (option == "--partial")
            choice.partial = 1;
        else if (option.rfind("--name=", 0) == 0)
            chosen = option.substr(7), choice.name = chosen.c_str();
        else
            ASSERT_EQ(option, "-") << name;
        SCOPED_TRACE(name + " " + option);
        ++rows;
        // What the report says, or must not, is the program's, not a reader's.
        for (const char *report : {" saying ", " never "}) {
            const size_t at = expected.find(report);
            if (at != std::string::npos)
                expected.resize(at);
        }
        std::string want;
        const bool refused = expected.rfind("refused", 0) == 0;
        if (expected.rfind("file ", 0) == 0) {
            const std::string bytes = slurp(folder + "/" + expected.substr(5));
            want = hex_of(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        } else if (expected.rfind("hex ", 0) == 0) {
            want = expected.substr(4);
        } else {
            ASSERT_TRUE(refused) << expected;
        }
        const std::string input = slurp(folder + "/" + name + ".txt");
        Text text;
        char why[512] = "";
        const int decoded = decode_text(reinterpret_cast<const unsigned char *>(input.data()),
                                        input.size(), &text, why, sizeof why);
        // A text refused as it is decoded is refused before any reader.
        if (decoded == -1 && refused) {
            EXPECT_NE(std::string(why).find(expected.substr(8)), std::string::npos) << why;
            text_free(&text);
            continue;
        }
        ASSERT_EQ(decoded, 1) << why;
        size_t holding = 0, refusing = 0, other_bytes = 0;
        std::string holders, refusers;
        for (size_t k = 0; k < KIND_COUNT; ++k) {
            Reading reading{};
            char said[512] = "";
            const Verdict verdict = KINDS[k].read(&text, &choice, &reading, said, sizeof said);
            ASSERT_NE(verdict, NO_MEMORY);
            if (verdict == HOLDS) {
                ++holding;
                holders += std::string(" ") + KINDS[k].name;
                other_bytes += hex_of(reading.bytes.data, reading.bytes.size) != want;
            } else if (verdict == REFUSED) {
                ++refusing;
                refusers += std::string(" ") + KINDS[k].name + ": " + said;
            }
            bytes_free(&reading.bytes);
        }
        text_free(&text);
        if (refused) {
            EXPECT_FALSE(holding == 1 && refusing == 0)
                << "held by" << holders << " and refused by none";
        } else {
            EXPECT_EQ(holding, 1u) << "held by" << holders;
            EXPECT_EQ(refusing, 0u) << "refused by" << refusers;
            EXPECT_EQ(other_bytes, 0u) << "other bytes from" << holders;
        }
    }
    EXPECT_GT(rows, 100u);
}

}  // namespace

namespace {

// UTF-16 text is decoded a piece of 4096 units at a time: a pair's halves
// on either side of a piece's end, and a half alone, as in one go.
struct Utf16Row {
    const char *name;
    std::vector<unsigned> units;  // after a little-endian byte-order mark
    std::string utf8;
};

std::vector<unsigned> ascii_units(size_t count, unsigned unit)
{
    return std::vector<unsigned>(count, unit);
}

class Utf16 : public testing::TestWithParam<Utf16Row> {};

TEST_P(Utf16, DecodesAsInOneGo)
{
    const Utf16Row &row = GetParam();
    std::string bytes = "\xFF\xFE";
    for (unsigned u : row.units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    Text text{};
    char why[300] = "";
    ASSERT_EQ(decode_text(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &text,
                          why, sizeof why),
              1)
        << why;
    EXPECT_EQ(std::string(text.data), row.utf8);
    text_free(&text);
}

std::vector<unsigned> with(std::vector<unsigned> units, std::initializer_list<unsigned> more)
{
    units.insert(units.end(), more);
    return units;
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, Utf16,
    testing::Values(
        Utf16Row{"PairAcrossAPiecesEnd", with(ascii_units(4095, 'a'), {0xD83D, 0xDE00, 'b'}),
                 std::string(4095, 'a') + "\xF0\x9F\x98\x80" + "b"},
        Utf16Row{"LowestPairAcrossAPiecesEnd", with(ascii_units(4095, 'a'), {0xD800, 0xDC00}),
                 std::string(4095, 'a') + "\xF0\x90\x80\x80"},
        Utf16Row{"PairAtAPiecesStart", with(ascii_units(4096, 'a'), {0xD83D, 0xDE00}),
                 std::string(4096, 'a') + "\xF0\x9F\x98\x80"},
        Utf16Row{"HalfAloneAtTheEnd", with(ascii_units(4095, 'a'), {0xD83D}),
                 std::string(4095, 'a') + "\xED\xA0\xBD"},
        Utf16Row{"HalfAloneBeforeAPiecesEnd", with(ascii_units(4095, 'a'), {0xD83D, 'b'}),
                 std::string(4095, 'a') + "\xED\xA0\xBD" + "b"}),
    [](const testing::TestParamInfo<Utf16Row> &info) { return std::string(info.param.name); });

// The lines as every reader walks them: each line end marked once, CR LF
// and CR as LF, blank lines passed with their numbers counted, and the
// last line ended by the text's end wherever it falls among the marks.
struct WalkRow {
    const char *name;
    std::string text;
    std::string lines;     // number:line, | between
    std::string starting;  // the same for the lines that start with a letter
};

void decode(const std::string &bytes, Text *text)
{
    char why[300] = "";
    ASSERT_EQ(decode_text(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), text,
                          why, sizeof why),
              1)
        << why;
}

std::string shown(const Line &line)
{
    return std::to_string(line.number) + ":" + std::string(line.text, line.length);
}

class Walk : public testing::TestWithParam<WalkRow> {};

TEST_P(Walk, LinesAsWritten)
{
    const WalkRow &row = GetParam();
    Text text{};
    ASSERT_NO_FATAL_FAILURE(decode(row.text, &text));
    std::string lines, starting;
    Line line;
    for (int more = first_line(&text, &line); more; more = next_line(&text, &line))
        lines += (lines.empty() ? "" : "|") + shown(line);
    Starts letters{};
    for (int c = 'a'; c <= 'z'; ++c)
        letters.has[c] = 1;
    for (int more = line_starting(&text, letters, 0, &line); more;
         more = line_starting(&text, letters, 1, &line))
        starting += (starting.empty() ? "" : "|") + shown(line);
    EXPECT_EQ(lines, row.lines);
    EXPECT_EQ(starting, row.starting);
    text_free(&text);
}

const std::string A63(63, 'a'), A64(64, 'a'), X300(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Texts, Walk,
    testing::Values(
        WalkRow{"Empty", "", "", ""},
        WalkRow{"BlankLinesOnly", "\n \t\n\n", "", ""},
        WalkRow{"OneLineWithoutItsEnd", "ab", "1:ab", "1:ab"},
        WalkRow{"BlanksKeptAroundTheLine", " \tab \n", "1: \tab ", "1: \tab "},
        WalkRow{"EveryLineEnd", "ab\r\ncd\ref\n\r\n\rgh", "1:ab|2:cd|3:ef|6:gh", "1:ab|2:cd|3:ef|6:gh"},
        WalkRow{"CrBeforeCrLf", "\r\r\nx\r", "3:x", "3:x"},
        WalkRow{"CtrlZAfterTheLast", "ab\r\n\x1A", "1:ab", "1:ab"},
        WalkRow{"OnlySomeStartWithALetter", "12\n  ab\n\n3c\nd", "1:12|2:  ab|4:3c|5:d", "2:  ab|5:d"},
        WalkRow{"LineEndLastOfAMark", A63 + "\nb", "1:" + A63 + "|2:b", "1:" + A63 + "|2:b"},
        WalkRow{"LineEndFirstOfAMark", A64 + "\nb\n", "1:" + A64 + "|2:b", "1:" + A64 + "|2:b"},
        WalkRow{"TextEndFirstOfAMark", A64, "1:" + A64, "1:" + A64},
        WalkRow{"LineOverSeveralMarks", "1\n" + X300 + "\n\n9", "1:1|2:" + X300 + "|4:9", "2:" + X300}),
    [](const testing::TestParamInfo<WalkRow> &info) { return std::string(info.param.name); });

// A dump's lines as the dump reader keeps them: in few runs where they
// are alike, each line found again where the text has it, whether asked
// for alone or on a walk through them.
struct RunsRow {
    const char *name;
    std::string text;
    size_t runs;
};

std::string xxd_lines(size_t count, size_t last_bytes)
{
    std::string text;
    char line[80];
    for (size_t i = 0; i < count; ++i) {
        const size_t bytes = i + 1 == count ? last_bytes : 4;
        int n = snprintf(line, sizeof line, "%08zx:", i * 4);
        for (size_t b = 0; b < bytes; ++b)
            n += snprintf(line + n, sizeof line - static_cast<size_t>(n), " %02zx", (i + b) % 256);
        text += std::string(line, static_cast<size_t>(n)) + "\n";
    }
    return text;
}

// od's dump of `count` bytes where every `period`th repeats: a line and a
// * line where it does, lines alone where not.
std::string od_repeats(size_t count, size_t period)
{
    std::string text;
    char line[40];
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        snprintf(line, sizeof line, "%06zx %02zx\n", at, i % 256);
        text += line;
        ++at;
        if (i % period == 0) {
            text += "*\n";
            ++at;
        }
    }
    snprintf(line, sizeof line, "%06zx\n", at);
    return text + line;
}

// xxd -c 1's dump of `text`, printable ASCII.
std::string xxd_c1(const std::string &text)
{
    std::string dump;
    char line[40];
    for (size_t i = 0; i < text.size(); ++i) {
        snprintf(line, sizeof line, "%08zx: %02x  %c\n", i, static_cast<unsigned>(text[i]), text[i]);
        dump += line;
    }
    return dump;
}

// od's lines of one byte each, a blank after those marked T in `shapes`.
std::string od_lines(const std::string &shapes)
{
    std::string text;
    char line[40];
    for (size_t i = 0; i < shapes.size(); ++i) {
        snprintf(line, sizeof line, "%06zx 41%s\n", i, shapes[i] == 'T' ? " " : "");
        text += line;
    }
    return text;
}

std::string repeated(const std::string &text, size_t times)
{
    std::string all;
    for (size_t i = 0; i < times; ++i)
        all += text;
    return all;
}

// Text whose xxd -c 1 dump is `count` runs of lines alike, each after 70
// lines, and one line each between them.
std::string many_runs(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += std::string(70, 'x') + "a";
    return text;
}

class Runs : public testing::TestWithParam<RunsRow> {};

TEST_P(Runs, KeptFewAndFoundAgain)
{
    const RunsRow &row = GetParam();
    Text text{};
    ASSERT_NO_FATAL_FAILURE(decode(row.text, &text));
    Dump dump{};
    ASSERT_EQ(scan_lines(&text, &dump), 1);
    EXPECT_EQ(dump.run_count, row.runs);
    // The text's own lines from the dump's first on, each where the dump
    // has it, alone and on a walk.
    Line line;
    int more = first_line(&text, &line);
    while (more && dump.count > 0 && line.number < dump_line(dump, 0).number)
        more = next_line(&text, &line);
    DumpWalk walk{};
    if (dump.count > 0)
        walk = walk_from(dump, 0);
    for (size_t i = 0; i < dump.count; ++i, more = next_line(&text, &line)) {
        ASSERT_TRUE(more) << "line " << i;
        const DumpLine alone = dump_line(dump, i);
        const DumpLine walked = dump_line_near(dump, i, &walk);
        EXPECT_EQ(memcmp(&alone, &walked, sizeof alone), 0) << "line " << i;
        EXPECT_EQ(text.data + alone.at, line.text) << "line " << i;
        EXPECT_EQ(alone.length, line.length) << "line " << i;
        EXPECT_EQ(alone.number, line.number) << "line " << i;
        EXPECT_EQ(alone.kind, line.length == 1 && line.text[0] == '*' ? STAR : alone.kind) << "line " << i;
    }
    EXPECT_TRUE(dump.count == 0 || !more);
    dump_free(&dump);
    text_free(&text);
}

INSTANTIATE_TEST_SUITE_P(
    Dumps, Runs,
    testing::Values(
        // The first line, the lines laid out as the one before, the last.
        RunsRow{"LinesAlike", xxd_lines(100, 2), 3},
        RunsRow{"LastLineWhole", xxd_lines(100, 4), 2},
        RunsRow{"BlankLineBetween", xxd_lines(3, 4) + "\n" + "0000000c: 0c 0d 0e 0f\n00000010: 10\n", 4},
        // A line and a * line in turn, as od writes bytes each twice.
        RunsRow{"LineAndStarInTurn",
                "000000 61\n*\n000002 62\n*\n000004 63\n*\n000006 64\n*\n000008\n", 3},
        RunsRow{"StarAfterLinesAlike", "000000 61\n000001 62\n000002 63\n*\n000006 64\n000007\n", 3},
        RunsRow{"StarOfAnotherLength",
                "000000 61\n*\n000002 62\n* \n000004 63\n*\n000006\n", 5},
        // Repeats of a period of three, each line marked with its shape.
        RunsRow{"StarsInAnyOrder", od_repeats(200, 3), 4},
        // xxd's text column of a hex digit is one group more; the lines
        // from the fourth on are laid out as the second.
        RunsRow{"TwoGroupCounts", xxd_c1("a.b.c.d.e.f.a.b.c.d.e.f."), 2},
        // One line of another shape within lines alike is a run of its own
        // after more than 64 lines, and marked in a run of two after fewer.
        RunsRow{"OtherLineAfterALongRun", xxd_c1(std::string(66, 'x') + "a" + std::string(9, 'x')), 4},
        RunsRow{"OtherLineAfterAShortRun", xxd_c1(std::string(65, 'x') + "a" + std::string(9, 'x')), 2},
        // Lines of no dump, of any length, between lines of data and after.
        RunsRow{"LinesOfNoDump", "000000 61\nx\nyy\n\nzzz\n[ 1.5] w\n000001 62\nv\nuuuu\n", 4},
        // A line of no dump alone between lines of data is a run of its
        // own: a run of two shapes holds only lines of a dump.
        RunsRow{"LineOfNoDumpAlone", xxd_c1("xyxy").insert(32, "a line of text\n"), 4},
        // More runs, and more lines marked, than the first rooms hold.
        RunsRow{"ManyRuns", xxd_c1(many_runs(200)), 401},
        RunsRow{"ManyLinesMarked", od_repeats(9000, 2), 4},
        // Lines of a run's second shape, one longer, one after another.
        RunsRow{"SecondShapeInARow", od_lines("LLLTLTTLTTTL"), 2},
        // Lines of a run of two shapes with no mark among 64 of them, the
        // last line of all first of its 64: its marks are counted too.
        RunsRow{"NoMarkToTheLastLine", od_lines(repeated("LLT", 20) + std::string(133, 'L')), 2},
        RunsRow{"NoLineOfData", "no dump here\n", 0}),
    [](const testing::TestParamInfo<RunsRow> &info) { return std::string(info.param.name); });

}  // namespace
