#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wide.hpp"

namespace {

struct Name {
    std::vector<wchar_t> units;  // as Windows holds it
    std::string bytes;           // as the program carries it
};

// Greek, CJK, an emoji (a surrogate pair) and Latin-1 are characters; a lone
// surrogate is carried in three bytes and comes back as itself.  Each edge of
// each range of the conversion has a row.
const Name NAMES[] = {
    {{}, ""},
    {{'i', 'n', '.', 'h', 'e', 'x'}, "in.hex"},
    {{0x007F}, "\x7F"},
    {{0x0080}, "\xC2\x80"},
    {{0x00A3}, "\xC2\xA3"},  // the pound sign
    {{0x03A9, 'b'}, "\xCE\xA9" "b"},
    {{0x6570, 0x636E}, "\xE6\x95\xB0\xE6\x8D\xAE"},
    {{0xD83D, 0xDE42}, "\xF0\x9F\x99\x82"},
    {{'d', 'o', 'n', 'n', 0xE9, 'e', 's'}, "donn\xC3\xA9" "es"},
    {{0x07FF, 0x0800, 0xFFFF}, "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
    {{0xD7FF}, "\xED\x9F\xBF"},  // just below the surrogates
    {{0xE000}, "\xEE\x80\x80"},  // just above them
    {{0xD55C}, "\xED\x95\x9C"},  // Hangul, lead byte ED like a surrogate's
    {{'a', 0xD800, 0xDC00, '.', 'b'}, "a\xF0\x90\x80\x80.b"},  // U+10000
    {{0xD83D, 0xDC00}, "\xF0\x9F\x90\x80"},  // U+1F400, whose low half is DC00
    {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},  // U+10FFFF
    {{0xD800, 'a'}, "\xED\xA0\x80" "a"},
    {{0xDC00}, "\xED\xB0\x80"},
    {{'a', 0xDC00}, "a\xED\xB0\x80"},
    {{0xDC00, 0xDC01}, "\xED\xB0\x80\xED\xB0\x81"},
    {{0xDFFF}, "\xED\xBF\xBF"},
    {{0xDE42, 0xD83D}, "\xED\xB9\x82\xED\xA0\xBD"},  // a pair the wrong way round
    {{'a', 0xD83D}, "a\xED\xA0\xBD"},
    {{0xD7FF, 0xDC00}, "\xED\x9F\xBF\xED\xB0\x80"},  // no high half before the low one
    {{0xDBFF, 0xE000}, "\xED\xAF\xBF\xEE\x80\x80"},  // no low half after the high one
    {{0xD800, 0xD800}, "\xED\xA0\x80\xED\xA0\x80"},  // two high halves, no pair
};

// The bytes utf8_from_utf16 writes, up to and with the NUL it promises.
std::string utf8(const std::vector<wchar_t> &units)
{
    std::string out(units.size() * 3 + 1, '?');
    const size_t count = utf8_from_utf16(units.data(), units.size(), &out[0]);
    EXPECT_EQ(out[count], '\0') << "no NUL after the bytes";
    out.resize(count);
    return out;
}

// What utf16_from_utf8 returns for the bytes: their count of units, or -1
// where it refused them. A refusal is told by the count alone: any unit,
// U+FFFF among them, may be a name's.
long utf16_count(const std::string &bytes)
{
    std::vector<wchar_t> out(bytes.size() + 1, L'?');
    return utf16_from_utf8(bytes.c_str(), out.data());
}

// The units, which must not be refused.
std::vector<wchar_t> utf16(const std::string &bytes)
{
    std::vector<wchar_t> out(bytes.size() + 1, L'?');
    const long count = utf16_from_utf8(bytes.c_str(), out.data());
    if (count < 0) {
        ADD_FAILURE() << "refused";
        return {};
    }
    EXPECT_EQ(out[static_cast<size_t>(count)], L'\0') << "no NUL after the units";
    out.resize(static_cast<size_t>(count));
    return out;
}

TEST(WideNames, Table)
{
    for (const Name &n : NAMES) {
        SCOPED_TRACE(::testing::PrintToString(n.bytes));
        EXPECT_EQ(utf8(n.units), n.bytes);
        EXPECT_EQ(utf16(n.bytes), n.units);
    }
}

TEST(WideNames, BytesItNeverWritesAreRefused)
{
    const std::string NOT_UTF8[] = {
        "\x80",              // a continuation byte alone
        "a\xBF",             // the same after a character
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong '/' again
        "\xF0\x80\x80\xAF",  // and again
        "\xE0\x9F\xBF",      // overlong U+07FF, just below three bytes' range
        "\xF0\x8F\xBF\xBF",  // overlong U+FFFF, just below four bytes' range
        "\xC3\xC3",          // a lead byte where a continuation must be
        "\x81\x80\x80\x80",  // continuation bytes with no lead
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF5\x80\x80\x80",  // no such lead byte
        "\xFF",
        "\xCE",              // cut short by the end
        "\xE6\x95",
        "\xE6" "a" "\xB0",   // cut short by a character
        // A pair carried as two halves: the units of U+1F602, which is
        // carried as F0 9F 98 82; two byte strings must not name one file.
        "\xED\xA0\xBD\xED\xB8\x82",
        "a\xED\xAF\xBF\xED\xB0\x80",
        "\xED\xA0\x80\xED\xBF\xBF",
    };
    for (const std::string &bytes : NOT_UTF8) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        EXPECT_EQ(utf16_count(bytes), -1);
    }
}

// A count that ends inside a pair stops there: the high half is a lone
// surrogate, and the unit past the count is never read.
TEST(WideNames, CountCuttingAPairLeavesTheHighHalfAlone)
{
    const wchar_t units[] = {'a', 0xD83D, 0xDE42};
    char out[3 * 3 + 1];
    memset(out, '?', sizeof out);
    EXPECT_EQ(utf8_from_utf16(units, 2, out), 4u);
    EXPECT_EQ(std::string(out), "a\xED\xA0\xBD");
}

// One character at a time, as a console's code page is given a name: every
// character's units, and one step over each byte that starts none.
struct Steps {
    std::string bytes;
    std::vector<std::vector<wchar_t>> characters;  // {} for a byte stepped over
};

TEST(WideNames, NextCharacter)
{
    const Steps STEPS[] = {
        {"", {}},
        {"a\xCE\xA9", {{'a'}, {0x03A9}}},
        {"\xF0\x9F\x99\x82.", {{0xD83D, 0xDE42}, {'.'}}},
        {"\xED\xA0\x80\xED\xA0\x80", {{0xD800}, {0xD800}}},
        {"\xE0\x9F\xBF", {{}, {}, {}}},
        {"\xC3\xC3\xA9", {{}, {0x00E9}}},
        {"\x81" "b", {{}, {'b'}}},
        {"\xE6\x95", {{}, {}}},
    };
    for (const Steps &steps : STEPS) {
        SCOPED_TRACE(::testing::PrintToString(steps.bytes));
        std::vector<std::vector<wchar_t>> found;
        const char *next = steps.bytes.c_str();
        while (*next != '\0' && found.size() < 16) {
            wchar_t units[2] = {L'?', L'?'};
            const int count = next_utf16(&next, units);
            ASSERT_GE(count, 0);
            ASSERT_LE(count, 2);
            found.emplace_back(units, units + count);
        }
        EXPECT_EQ(found, steps.characters);
        wchar_t units[2];
        EXPECT_EQ(next_utf16(&next, units), 0) << "past the end";
    }
}

}  // namespace
