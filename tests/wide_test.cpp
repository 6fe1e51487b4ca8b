#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wide.hpp"

namespace {

struct Name {
    std::vector<wchar_t> units;  // as Windows holds it
    std::string bytes;           // as the program carries it
    bool exact;                  // it can name a file
};

// Greek, CJK, an emoji (a surrogate pair) and Latin-1 are characters; lone
// and reversed surrogates are carried unchanged but name nothing.
const Name NAMES[] = {
    {{}, "", true},
    {{'i', 'n', '.', 'h', 'e', 'x'}, "in.hex", true},
    {{0x03A9, 'b'}, "\xCE\xA9" "b", true},
    {{0x6570, 0x636E}, "\xE6\x95\xB0\xE6\x8D\xAE", true},
    {{0xD83D, 0xDE42}, "\xF0\x9F\x99\x82", true},
    {{'d', 'o', 'n', 'n', 0xE9, 'e', 's'}, "donn\xC3\xA9" "es", true},
    {{0x07FF, 0x0800, 0xFFFF}, "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", true},
    {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF", true},
    {{0xD800, 'a'}, "\xED\xA0\x80" "a", false},
    {{0xDC00}, "\xED\xB0\x80", false},
    {{0xDE42, 0xD83D}, "\xED\xB9\x82\xED\xA0\xBD", false},
    {{'a', 0xD83D}, "a\xED\xA0\xBD", false},
};

std::string utf8(const std::vector<wchar_t> &units)
{
    std::string out(units.size() * 3 + 1, '?');
    out.resize(utf8_from_utf16(units.data(), units.size(), &out[0]));
    return out;
}

// The units, or {-1} where the bytes were refused.
std::vector<wchar_t> utf16(const std::string &bytes, int exact)
{
    std::vector<wchar_t> out(bytes.size() + 1, L'?');
    const long count = utf16_from_utf8(bytes.c_str(), out.data(), exact);
    if (count < 0)
        return {static_cast<wchar_t>(-1)};
    EXPECT_EQ(out[static_cast<size_t>(count)], L'\0');
    out.resize(static_cast<size_t>(count));
    return out;
}

TEST(WideNames, Table)
{
    for (const Name &n : NAMES) {
        SCOPED_TRACE(::testing::PrintToString(n.bytes));
        EXPECT_EQ(utf8(n.units), n.bytes);
        EXPECT_EQ(utf16(n.bytes, 0), n.units);
        EXPECT_EQ(utf16(n.bytes, 1), n.exact ? n.units : std::vector<wchar_t>{static_cast<wchar_t>(-1)});
    }
}

TEST(WideNames, BytesThatAreNoUtf8AreRefused)
{
    const std::string NOT_UTF8[] = {
        "\x80",              // a continuation byte alone
        "a\xBF",             // the same after a character
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong '/' again
        "\xF0\x80\x80\xAF",  // and again
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF5\x80\x80\x80",  // no such lead byte
        "\xFF",
        "\xCE",              // cut short by the end
        "\xE6\x95",
        "\xE6" "a" "\xB0",   // cut short by a character
    };
    for (const std::string &bytes : NOT_UTF8) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        EXPECT_EQ(utf16(bytes, 0), std::vector<wchar_t>{static_cast<wchar_t>(-1)});
        EXPECT_EQ(utf16(bytes, 1), std::vector<wchar_t>{static_cast<wchar_t>(-1)});
    }
}

}  // namespace
