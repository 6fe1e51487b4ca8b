// The text column of a dump, held to the way the tool that wrote it shows
// each byte: a printable ASCII byte as itself, every other one as the
// tool's own mark.

#include "textcolumn.hpp"

#include <cstring>

#include "prepare.hpp"

constexpr TextRule XXD_TEXT = {"xxd, hexdump -C, od -tx1z", ' ', '.', '.', '.'};
constexpr TextRule TCPDUMP_TEXT = {"tcpdump -X", '.', '.', '.', '.'};
constexpr TextRule FORMAT_HEX_TEXT = {"Format-Hex 7", ' ', ' ', 0xFFFD, LATIN1};

namespace {

// Every tool whose way a dump of no known layout may follow.
const TextRule *const ANY_TOOL[] = {&XXD_TEXT, &TCPDUMP_TEXT, &FORMAT_HEX_TEXT};

// What `rule` shows for a byte.
constexpr unsigned long shown_for(const TextRule &rule, unsigned char b)
{
    if (b == ' ')
        return rule.space;
    if (b > ' ' && b < 0x7F)
        return b;
    if (b == 0)
        return rule.nul;
    if (b < 0x80)
        return rule.control;
    if (rule.high != LATIN1)
        return rule.high;
    return b < 0xA0 ? rule.control : b;
}

// The ASCII character a rule shows for each byte, or 0xFF, which is none,
// where it shows another: a column of ASCII is then told a byte at a look.
struct AsciiShown {
    unsigned char of[256];
};

constexpr AsciiShown tabulate_shown(const TextRule &rule)
{
    AsciiShown table{};
    for (int b = 0; b < 256; ++b) {
        const unsigned long ch = shown_for(rule, static_cast<unsigned char>(b));
        table.of[b] = static_cast<unsigned char>(ch < 0x80 ? ch : 0xFF);
    }
    return table;
}

constexpr AsciiShown XXD_SHOWN = tabulate_shown(XXD_TEXT);
constexpr AsciiShown TCPDUMP_SHOWN = tabulate_shown(TCPDUMP_TEXT);
constexpr AsciiShown FORMAT_HEX_SHOWN = tabulate_shown(FORMAT_HEX_TEXT);

const AsciiShown *ascii_shown(const TextRule *rule)
{
    return rule == &XXD_TEXT ? &XXD_SHOWN
           : rule == &TCPDUMP_TEXT ? &TCPDUMP_SHOWN
           : rule == &FORMAT_HEX_TEXT ? &FORMAT_HEX_SHOWN
                                      : nullptr;
}

// The next UTF-8 character of a text column, or one byte of a single-byte
// page; 0 at the end.
unsigned long next_character(const char **c, const char *end, int single_byte)
{
    if (*c >= end)
        return 0;
    const unsigned char lead = static_cast<unsigned char>(**c);
    size_t more = single_byte || lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    unsigned long point = more == 0 ? lead : lead & (0x3F >> more);
    ++*c;
    while (more-- > 0 && *c < end)
        point = point << 6 | (static_cast<unsigned char>(*(*c)++) & 0x3F);
    return point;
}

int shows(const TextRule *rule, unsigned long ch, unsigned char b)
{
    if (rule != nullptr)
        return shown_for(*rule, b) == ch;
    for (const TextRule *any : ANY_TOOL)
        if (shown_for(*any, b) == ch)
            return 1;
    // A character of no ASCII under a byte no tool prints may be any
    // tool's mark, or the byte in the page the tool wrote in.
    return ch >= 0x80 && (b < ' ' || b >= 0x7F);
}

}  // namespace

const char *text_column(const char *from, const char *end, size_t count, int single_byte,
                        int bracketed, const char **text_end)
{
    if (bracketed) {
        const char *bar = from;
        while (bar < end && is_blank(*bar))
            ++bar;
        if (bar < end && end - bar >= 2 &&
            ((*bar == '|' && end[-1] == '|') || (*bar == '>' && end[-1] == '<'))) {
            *text_end = end - 1;
            return bar + 1;
        }
        return nullptr;
    }
    // Characters counted from the end: the column may begin with a space.
    const char *start = end;
    size_t characters = 0;
    if (single_byte) {
        characters = static_cast<size_t>(end - from) < count ? static_cast<size_t>(end - from) : count;
        start = end - characters;
    }
    while (start > from && characters < count) {
        --start;
        if (single_byte || (static_cast<unsigned char>(*start) & 0xC0) != 0x80)
            ++characters;
    }
    for (const char *c = from; c < start; ++c)
        if (!is_blank(*c))
            return nullptr;
    *text_end = end;
    return start;
}

int text_agrees(const TextRule *rule, const char *text, const char *end, const unsigned char *bytes,
                size_t count, int single_byte)
{
    const AsciiShown *ascii = ascii_shown(rule);
    size_t i = 0;
    // A column of a byte a character, the most of any, is told eight at a
    // time as far as it shows its bytes as ASCII: what the tool shows for
    // eight bytes, against eight characters. The loop after it tells the rest.
    if (ascii != nullptr && static_cast<size_t>(end - text) == count)
        for (; i + 8 <= count; i += 8) {
            unsigned char shown[8];
            for (size_t k = 0; k < 8; ++k)
                shown[k] = ascii->of[bytes[i + k]];
            unsigned long long characters;
            memcpy(&characters, text + i, 8);
            if ((characters & 0x8080808080808080ull) != 0 || memcmp(shown, text + i, 8) != 0)
                break;
        }
    const char *c = text + i;
    for (; i < count; ++i) {
        if (c >= end)
            return 0;
        const unsigned char b = bytes[i];
        const unsigned char ch = static_cast<unsigned char>(*c);
        // An ASCII character, the most of any column, is told at once.
        if (ascii != nullptr && ch < 0x80) {
            if (ascii->of[b] != ch)
                return 0;
            ++c;
            continue;
        }
        if (b > ' ' && b < 0x7F && ch == b) {
            ++c;
            continue;
        }
        if (!shows(rule, next_character(&c, end, single_byte), b))
            return 0;
    }
    return c == end;
}

int text_agrees_in_halves(const TextRule *rule, const char *text, const char *end,
                          const unsigned char *bytes, size_t count, int single_byte)
{
    const char *c = text;
    for (int k = 0; k < 8; ++k)
        if (next_character(&c, end, single_byte) == 0 && c >= end)
            return 0;
    if (c >= end || *c != ' ')
        return 0;
    return text_agrees(rule, text, c, bytes, 8, single_byte) &&
           text_agrees(rule, c + 1, end, bytes + 8, count - 8, single_byte);
}
