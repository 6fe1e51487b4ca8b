#ifndef ORVALINTH_PREPARE_DUMPLINES_HPP
#define ORVALINTH_PREPARE_DUMPLINES_HPP

// A dump's lines as the dump reader sees them (dumplines.cpp): each line's
// address and the run of group-like tokens after it, scanned once; the
// groups themselves are walked again where they are read, so that nothing
// is kept for each.

#include <cstddef>
#include <cstdint>

#include "prepare.hpp"
#include "textcolumn.hpp"

struct Token {
    const char *text;
    size_t length;
};

enum LineKind : unsigned char { BLANK, OTHER, STAR, ADDRESS_ONLY, DATA };

// One for every line of the dump, so kept small: places within the text,
// which fit in 32 bits since the input is at most MAX_INPUT bytes; an
// address and the first group stand near the line's start, and the address
// is short, or the line is no line of a dump.
struct DumpLine {
    uint16_t address_at;  // its digits, without 0x or a colon
    uint16_t address_length;
    uint16_t groups_at;   // the first group, near the address too
    LineKind kind;
    // Every group was found to be hex digits as many as the first's, one
    // blank after the one before, with no 0x: so they are read with no look
    // again. Their width is then what their span says.
    unsigned char spaced;
    uint32_t groups_end;    // just past the last group
    uint32_t groups;        // group-like tokens after the address, in a row
    // The line itself, as the text's walk found it.
    uint32_t at;  // its start in the text
    uint32_t length;
    uint32_t number;
};
static_assert(sizeof(DumpLine) == 28, "one for every line of a dump, in 28 bytes");

// The lines from the first of data on; those before are a header.
struct Dump {
    const Text *text;
    DumpLine *lines;
    size_t count;
    size_t header;  // lines before, not blank
    int empty;      // no line of data: od's dump of nothing, its end address 0 alone
    size_t stamped;  // lines behind a log's time stamp
    size_t address_digits;
    size_t group_digits;
    int group_prefix;   // groups as 0x.. (gdb)
    const TextRule *text_rule;  // the tool's way with its text column, or null
    int hexadecimal;            // the layout says its addresses are hex
    int partial;                // the user's word: a dump may start past 0
};

// Splits each line into its address and the group-like tokens after it,
// and keeps them from the first line of data on. 0 when memory ran out.
int scan_lines(const Text *text, Dump *dump);
// Line i's parts, asked for on every line: so here, where they inline.
inline const char *line_start(const Dump &dump, size_t i)
{
    return dump.text->data + dump.lines[i].at;
}
inline Token line_address(const Dump &dump, size_t i)
{
    return Token{line_start(dump, i) + dump.lines[i].address_at, dump.lines[i].address_length};
}
inline const char *line_end(const Dump &dump, size_t i)
{
    return line_start(dump, i) + dump.lines[i].length;
}
inline size_t line_number(const Dump &dump, size_t i)
{
    return dump.lines[i].number;
}
inline const char *groups_start(const Dump &dump, size_t i)
{
    return line_start(dump, i) + dump.lines[i].groups_at;
}
inline const char *groups_end(const Dump &dump, size_t i)
{
    return line_start(dump, i) + dump.lines[i].groups_end;
}
// The group from *c on, before `end`, *c moved past it; the group that
// ends before `c`, no earlier than `from`.
Token next_group(const char **c, const char *end);
// Whether line i stands behind a kernel log's time stamp.
int line_stamped(const Dump &dump, size_t i);
inline Token group_before(const char *from, const char *c)
{
    while (c > from && is_blank(c[-1]))
        --c;
    const char *end = c;
    while (c > from && !is_blank(c[-1]))
        --c;
    return Token{c, static_cast<size_t>(end - c)};
}
// Whether a line's address stands behind 0x, as gdb's and tcpdump's do.
int address_prefixed(const Dump &dump, size_t i);
// Whether a colon follows a line's address, as xxd's does.
int address_colon(const Dump &dump, size_t i);
// 1 when the dump is one line of data and nothing else, its address marked
// by neither a colon nor 0x.
int one_line_unmarked(const Dump &dump, size_t from, size_t to);

#endif
