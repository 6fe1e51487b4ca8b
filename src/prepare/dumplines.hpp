#ifndef ORVALINTH_PREPARE_DUMPLINES_HPP
#define ORVALINTH_PREPARE_DUMPLINES_HPP

// A dump's lines as the dump reader sees them (dumplines.cpp): each line's
// address and the group-like tokens after it, scanned once; dump.cpp then
// proves a reading of them.

#include <cstddef>
#include <cstdint>

#include "prepare.hpp"
#include "textcolumn.hpp"

struct Token {
    const char *text;
    size_t length;
};

enum LineKind : unsigned char { BLANK, OTHER, STAR, ADDRESS_ONLY, DATA };

// One for every line of the text, so kept small: its counts fit in 32
// bits, since the input is at most MAX_INPUT bytes.
struct DumpLine {
    Token address;     // its digits, without 0x or a colon
    const char *end;   // the end of the line
    size_t number;
    uint32_t first;    // its first group in the token list
    uint32_t groups;   // group-like tokens after the address, in a row
    LineKind kind;
    unsigned char stamped;  // it stood behind a log's time stamp
};

// A group as it is kept: where it stands in the text and how long it is,
// in half a Token's room, since a dump holds one for every group.
struct Span {
    uint32_t at;
    uint32_t length;
};

struct Dump {
    DumpLine *lines;
    size_t count;
    const char *base;  // the text the spans count from
    Span *tokens;
    size_t token_count, token_room;
    size_t stamped;  // lines behind a log's time stamp
    size_t address_digits;
    size_t group_digits;
    int group_prefix;   // groups as 0x.. (gdb)
    const TextRule *text_rule;  // the tool's way with its text column, or null
    int hexadecimal;            // the layout says its addresses are hex
    int partial;                // the user's word: a dump may start past 0
};

// Splits each line into its address and the group-like tokens after it. 0
// when memory ran out.
int scan_lines(const Text *text, Dump *dump);
Token token_at(const Dump &dump, size_t i);
// Whether a line's address stands behind 0x, as gdb's and tcpdump's do.
int address_prefixed(const DumpLine &line, const Text *text);
// 1 when the dump is one line of data and nothing else, its address marked
// by neither a colon nor 0x.
int one_line_unmarked(const Dump &dump, size_t from, size_t to, const Text *text);

#endif
