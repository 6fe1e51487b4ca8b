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

// A line of the dump, kept small: places within the text,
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
    uint32_t length;  // without its line end
    // Where it stands, as the text's walk found it.
    uint32_t at;  // its start in the text
    uint32_t number;
};
static_assert(sizeof(DumpLine) == 28, "a line of a dump in 28 bytes");

// Lines alike but for where they stand, each right after the one before:
// the first of them, and its place among the dump's lines. A dump is kept
// as its runs, most often a few, so that a dump of short lines takes
// little more than its text.
// od's dump of lines each repeated once alternates a line and a * line:
// such a run takes every other line as a * line of one length.
struct DumpRun {
    DumpLine first;
    uint32_t from;
    uint32_t star;  // 0, or 1 + the length of every other line, a * line
};
static_assert(sizeof(DumpRun) == 36, "a run in 36 bytes");

// The lines from the first of data on; those before are a header.
struct Dump {
    const Text *text;
    DumpRun *runs;
    size_t run_count;
    size_t count;   // lines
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
// Line i of its run.
inline DumpLine line_in_run(const DumpRun &run, size_t i)
{
    DumpLine d = run.first;
    const uint32_t k = static_cast<uint32_t>(i - run.from);
    d.number += k;
    if (run.star == 0) {
        d.at += k * (d.length + 1);
        return d;
    }
    d.at += k / 2 * (d.length + 1 + run.star);
    if (k % 2 == 1)
        d = DumpLine{0, 0, 0, STAR, 0, 0, 0, run.star - 1, d.at + d.length + 1, d.number};
    return d;
}
// The run that holds line i, of a dump with lines.
size_t run_of(const Dump &dump, size_t i);
inline DumpLine dump_line(const Dump &dump, size_t i)
{
    return line_in_run(dump.runs[run_of(dump, i)], i);
}
// A walk forward through the lines: the line it is at, the run of that
// line, and the line that starts the next run, or the dump's end.
struct DumpWalk {
    size_t run;
    size_t end;
    int starred;  // the run alternates a line and a * line
    size_t i;
    DumpLine line;
};
inline DumpWalk walk_from(const Dump &dump, size_t i)
{
    const size_t r = run_of(dump, i);
    return DumpWalk{r, r + 1 < dump.run_count ? dump.runs[r + 1].from : dump.count,
                    dump.runs[r].star != 0, i, line_in_run(dump.runs[r], i)};
}
// Line i, at or after where the walk is, which moves on to it: the next
// line of a run is most often the line before moved on by its length.
inline const DumpLine &dump_line_near(const Dump &dump, size_t i, DumpWalk *w)
{
    if (i == w->i + 1 && i < w->end && !w->starred) {
        w->line.at += w->line.length + 1;
        ++w->line.number;
        w->i = i;
    } else if (i > w->i && i < w->end) {
        w->line = line_in_run(dump.runs[w->run], i);
        w->i = i;
    } else if (i != w->i) {
        *w = walk_from(dump, i);
    }
    return w->line;
}
// A line's parts, asked for on every line: so here, where they inline.
inline const char *line_start(const Dump &dump, const DumpLine &d)
{
    return dump.text->data + d.at;
}
inline Token line_address(const Dump &dump, const DumpLine &d)
{
    return Token{line_start(dump, d) + d.address_at, d.address_length};
}
inline const char *line_end(const Dump &dump, const DumpLine &d)
{
    return line_start(dump, d) + d.length;
}
inline const char *groups_start(const Dump &dump, const DumpLine &d)
{
    return line_start(dump, d) + d.groups_at;
}
inline const char *groups_end(const Dump &dump, const DumpLine &d)
{
    return line_start(dump, d) + d.groups_end;
}
// The group from *c on, before `end`, *c moved past it; the group that
// ends before `c`, no earlier than `from`.
Token next_group(const char **c, const char *end);
// Whether a line stands behind a kernel log's time stamp.
int line_stamped(const Dump &dump, const DumpLine &d);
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
int address_prefixed(const Dump &dump, const DumpLine &d);
// Whether a colon follows a line's address, as xxd's does.
int address_colon(const Dump &dump, const DumpLine &d);
// 1 when the dump is one line of data and nothing else, its address marked
// by neither a colon nor 0x.
int one_line_unmarked(const Dump &dump, size_t from, size_t to);

#endif
