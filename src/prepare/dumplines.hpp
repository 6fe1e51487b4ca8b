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

// Where lines of a dump are found again. Lines alike but for where they
// stand, each right after the one before, are kept as a run: its first
// line and its place among the dump's lines. A run may hold lines of two
// shapes, as od's dump of repeats holds lines and * lines in any order:
// each line's mark says which, and where a line stands follows from how
// many of each come before it. Lines of no dump, which only end a dump or
// refuse it, are kept as one run whatever their lengths, and found again
// by walking the text. So a dump takes little more than its text.
enum RunMode : uint32_t { ALIKE, TWO_SHAPES, LOOSE };

struct DumpRun {
    DumpLine first;
    DumpLine second;  // the other shape of a run of two; its place unused
    uint32_t from;
    RunMode mode;
};
static_assert(sizeof(DumpRun) == 64, "a run in 64 bytes");

// A mark for each of 64 lines, 1 where the line is of its run's second
// shape, and the marks before them.
struct Marks {
    uint64_t bits;
    uint64_t before;
};

// The lines from the first of data on; those before are a header.
struct Dump {
    const Text *text;
    DumpRun *runs;
    size_t run_count;
    Marks *marks;  // for every line, where any run is of two shapes; or null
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
// The rooms a scan took, for its runs and marks.
void dump_free(Dump *dump);
// Whether line i, of a run of two shapes, is of its second.
inline int marked(const Dump &dump, size_t i)
{
    return static_cast<int>(dump.marks[i / 64].bits >> (i % 64) & 1);
}
// The marks before line i.
inline size_t marks_before(const Dump &dump, size_t i)
{
    const Marks &m = dump.marks[i / 64];
    return m.before + static_cast<size_t>(__builtin_popcountll(m.bits & ((uint64_t{1} << (i % 64)) - 1)));
}
// A line of no dump, `lines` on after line d, as the text's walk finds it.
DumpLine loose_after(const Dump &dump, const DumpLine &d, size_t lines);
// Line i of its run.
inline DumpLine line_in_run(const Dump &dump, const DumpRun &run, size_t i)
{
    const uint32_t k = static_cast<uint32_t>(i - run.from);
    if (run.mode == LOOSE)
        return loose_after(dump, run.first, k);
    DumpLine d = run.first;
    uint32_t seconds = 0;
    if (run.mode == TWO_SHAPES) {
        seconds = static_cast<uint32_t>(marks_before(dump, i) - marks_before(dump, run.from));
        if (marked(dump, i))
            d = run.second;
    }
    d.at = run.first.at + (k - seconds) * (run.first.length + 1) + seconds * (run.second.length + 1);
    d.number = run.first.number + k;
    return d;
}
// The run that holds line i, of a dump with lines.
size_t run_of(const Dump &dump, size_t i);
inline DumpLine dump_line(const Dump &dump, size_t i)
{
    return line_in_run(dump, dump.runs[run_of(dump, i)], i);
}
// A walk forward through the lines: the line it is at, the run of that
// line, and the line that starts the next run, or the dump's end.
struct DumpWalk {
    size_t run;
    size_t end;
    RunMode mode;
    size_t i;
    DumpLine line;
};
inline DumpWalk walk_from(const Dump &dump, size_t i)
{
    const size_t r = run_of(dump, i);
    return DumpWalk{r, r + 1 < dump.run_count ? dump.runs[r + 1].from : dump.count,
                    dump.runs[r].mode, i, line_in_run(dump, dump.runs[r], i)};
}
// The kind of line i, after the walk's line and in its run of two shapes.
inline LineKind kind_in_two(const Dump &dump, const DumpWalk &w, size_t i)
{
    return marked(dump, i) ? dump.runs[w.run].second.kind : dump.runs[w.run].first.kind;
}
// Line i, at or after where the walk is, which moves on to it: the next
// line of a run stands right after the line before, of its shape or, in a
// run of two, of the one its mark says.
inline const DumpLine &dump_line_near(const Dump &dump, size_t i, DumpWalk *w)
{
    if (i == w->i + 1 && i < w->end && w->mode == ALIKE) {
        w->line.at += w->line.length + 1;
        ++w->line.number;
        w->i = i;
    } else if (i == w->i + 1 && i < w->end && w->mode == TWO_SHAPES) {
        const uint32_t at = w->line.at + w->line.length + 1, number = w->line.number + 1;
        w->line = marked(dump, i) ? dump.runs[w->run].second : dump.runs[w->run].first;
        w->line.at = at;
        w->line.number = number;
        w->i = i;
    } else if (i > w->i && i < w->end) {
        w->line = w->mode == LOOSE ? loose_after(dump, w->line, i - w->i)
                                   : line_in_run(dump, dump.runs[w->run], i);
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
