// A dump's lines scanned once: a kernel log's time stamp taken away, the
// address at the start, the tokens of hex digits after it, and what kind of
// line each is (blank, a * line, an address alone, an address and groups,
// or another).

#include <cstdlib>
#include <cstring>

#include "dumplines.hpp"

namespace {

// The address at the start of a line: [0x]digits[:], at least four digits,
// perhaps followed by a gdb symbol, "<main+4>:". Moves *c past it.
int parse_address(const char **c, const char *end, Token *address)
{
    const char *p = *c;
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    // The line end after the line is no digit.
    const char *digits = p;
    while (hex_value(*p) >= 0)
        ++p;
    if (p - digits < 4)
        return 0;
    *address = Token{digits, static_cast<size_t>(p - digits)};
    // Every tool sets its data apart from the address by a blank, after a
    // colon or not; de:ad:be:ef and ab:0102 run on.
    if (p < end && *p == ':')
        ++p;
    if (p < end && !is_blank(*p))
        return 0;
    // gdb: " <symbol+8>:" after the address.
    const char *q = p;
    while (q < end && is_blank(*q))
        ++q;
    if (q < end && *q == '<') {
        const char *close = static_cast<const char *>(memchr(q, '>', static_cast<size_t>(end - q)));
        if (close == nullptr || close + 1 >= end || close[1] != ':')
            return 0;
        p = close + 2;
    }
    *c = p;
    return 1;
}

// A kernel log's time stamp before a line, "[   12.345678] ": its length
// with the blanks after it, or 0.
size_t time_stamp(Line line)
{
    size_t i = 0;
    if (line.length < 5 || line.text[i++] != '[')
        return 0;
    while (i < line.length && line.text[i] == ' ')
        ++i;
    for (int part = 0; part < 2; ++part) {
        const size_t digits = i;
        while (i < line.length && line.text[i] >= '0' && line.text[i] <= '9')
            ++i;
        if (i == digits || i == line.length || line.text[i] != (part == 0 ? '.' : ']'))
            return 0;
        ++i;
    }
    while (i < line.length && is_blank(line.text[i]))
        ++i;
    return i;
}

}  // namespace

int line_stamped(const Dump &dump, const DumpLine &d)
{
    return time_stamp(trimmed(line_of(line_start(dump, d), d.length, 0))) > 0;
}

Token next_group(const char **c, const char *end)
{
    const char *p = *c;
    while (p < end && is_blank(*p))
        ++p;
    const char *start = p;
    while (p < end && !is_blank(*p))
        ++p;
    *c = p;
    return Token{start, static_cast<size_t>(p - start)};
}

int address_prefixed(const Dump &dump, const DumpLine &d)
{
    const char *address = line_address(dump, d).text;
    return d.address_at >= 2 && (address[-1] == 'x' || address[-1] == 'X') &&
           address[-2] == '0';
}

int address_colon(const Dump &dump, const DumpLine &d)
{
    const Token address = line_address(dump, d);
    const char *after = address.text + address.length;
    return after < line_end(dump, d) && *after == ':';
}

// No end address, no next line, nothing that shows its first run to be an
// address at all.
int one_line_unmarked(const Dump &dump, size_t from, size_t to)
{
    size_t lines = 0;
    DumpWalk w = walk_from(dump, from);
    for (size_t i = from; i < to; ++i)
        lines += dump_line_near(dump, i, &w).kind != BLANK;
    const DumpLine first = dump_line(dump, from);
    return lines == 1 && !address_colon(dump, first) && !address_prefixed(dump, first);
}

namespace {

// The groups of the line before, where they were all of one width and one
// blank apart: the next line most likely holds the same, and is first
// looked at in the places they say. 0 groups for none.
struct Layout {
    size_t groups;
    size_t width;
};

// Whether n groups of w hex digits stand one blank apart from `c`, the last
// ending the line or followed by a blank.
inline int spaced_hex(const char *c, const char *end, size_t n, size_t w)
{
    for (size_t g = 0; g < n; ++g, c += w + 1) {
        int values = is_blank(c[w]) || c + w == end ? 0 : -1;
        for (size_t k = 0; k < w; ++k)
            values |= hex_value(c[k]);
        if (values < 0)
            return 0;
    }
    return 1;
}

// Line `raw`'s address and groups, and what kind of line it is; `layout`
// is the line before's, and becomes this one's. A line behind a time stamp
// is counted in *stamped.
DumpLine scan_line(Line raw, Layout *layout, size_t *stamped)
{
    const Layout before = *layout;
    *layout = Layout{0, 0};
    Line line = trimmed(raw);
    DumpLine d{0, 0, 0, OTHER, 0, 0, 0, 0, 0, 0};
    const size_t stamp = time_stamp(line);
    if (stamp > 0) {
        line = trimmed(line_of(line.text + stamp, line.length - stamp, line.number));
        ++*stamped;
    }
    if (line.length == 0) {
        d.kind = BLANK;
        return d;
    }
    if (line.length == 1 && line.text[0] == '*') {
        d.kind = STAR;
        return d;
    }
    const char *c = line.text;
    const char *end = raw.text + raw.length;
    Token address{nullptr, 0};
    if (!parse_address(&c, end, &address))
        return d;
    // Kept in 16 bits: an address further in, or longer, is none.
    const size_t address_at = static_cast<size_t>(address.text - raw.text);
    if (address_at > UINT16_MAX || address.length > UINT16_MAX)
        return d;
    d.address_at = static_cast<uint16_t>(address_at);
    d.address_length = static_cast<uint16_t>(address.length);
    // Tokens of hex digits while they come. A line of the text is followed
    // by its line end or by the text's NUL, which is neither a blank nor a
    // digit: the walks below stop there without a bound of their own.
    const char *groups = nullptr, *groups_to = c;
    size_t width = 0;  // the first group's characters
    int laid_out = 0;  // the groups were where the line before said
    while (is_blank(*c))
        ++c;
    // Groups laid out as on the line before, found where it says: the
    // walk below goes on after them as it would have.
    const size_t n = before.groups, w = before.width;
    if (n > 0 && static_cast<size_t>(end - c) >= n * (w + 1) - 1 &&
        (w == 4 ? spaced_hex(c, end, n, 4) : w == 2 ? spaced_hex(c, end, n, 2) : spaced_hex(c, end, n, w))) {
        groups = c;
        width = w;
        laid_out = 1;
        c += n * (w + 1) - 1;
        groups_to = c;
        d.groups = static_cast<uint32_t>(n);
    }
    for (;;) {
        while (is_blank(*c))
            ++c;
        const char *start = c;
        // Digits, perhaps behind 0x, which is kept: the group style says
        // whether it is one. Anything else makes the rest of the line no
        // group, which is not nothing.
        if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X') && hex_value(c[2]) >= 0)
            c += 2;
        while (hex_value(*c) >= 0)
            ++c;
        if (c == start || (c < end && !is_blank(*c))) {
            c = start;
            break;
        }
        if (groups == nullptr)
            groups = start, width = static_cast<size_t>(c - start);
        groups_to = c;
        ++d.groups;
    }
    // Only a span that such groups fill is worth trying on the next line.
    if (d.groups > 0 && static_cast<size_t>(groups_to - groups) == d.groups * (width + 1) - 1)
        *layout = Layout{d.groups, width};
    // Found where the line before said, and no more after them.
    d.spaced = laid_out && d.groups == n;
    // The input is at most MAX_INPUT bytes, its text at most three halves
    // of that: every place in a line fits in 32 bits.
    const size_t groups_at = static_cast<size_t>((groups != nullptr ? groups : groups_to) - raw.text);
    if (groups_at > UINT16_MAX)
        return DumpLine{0, 0, 0, OTHER, 0, 0, 0, 0, 0, 0};
    d.groups_at = static_cast<uint16_t>(groups_at);
    d.groups_end = static_cast<uint32_t>(groups_to - raw.text);
    d.kind = d.groups > 0 ? DATA : ADDRESS_ONLY;
    // A line that is only an address is the end of a dump, if anything.
    if (d.kind == ADDRESS_ONLY && c != line.text + line.length)
        d.kind = OTHER;
    return d;
}

// Line `raw` as scanned, with where it stands.
DumpLine placed(DumpLine d, const Text *text, Line raw)
{
    d.at = static_cast<uint32_t>(raw.text - text->data);
    d.length = raw.length;
    d.number = raw.number;
    return d;
}

// Twice the room for a dump's runs, or the first.
int runs_grow(Dump *dump, size_t *room)
{
    const size_t grown = *room < 64 ? 64 : *room * 2;
    if (grown > static_cast<size_t>(-1) / 2 / sizeof(DumpRun))
        return 0;
    DumpRun *runs = static_cast<DumpRun *>(realloc(dump->runs, grown * sizeof(DumpRun)));
    if (runs == nullptr)
        return 0;
    dump->runs = runs;
    *room = grown;
    return 1;
}

// Whether line d is line i of the run: alike in every field but where it
// stands, and standing right after the line before. The fields before its
// length are compared two words at a time.
inline int goes_on(const DumpRun &run, size_t i, const DumpLine &d)
{
    const DumpLine &f = run.first;
    const uint32_t k = static_cast<uint32_t>(i - run.from);
    uint64_t x[2], y[2];
    memcpy(x, &f, sizeof x);
    memcpy(y, &d, sizeof y);
    return x[0] == y[0] && x[1] == y[1] && d.length == f.length && d.number == f.number + k &&
           d.at == f.at + k * (f.length + 1);
}

// Whether two lines are alike in every field.
inline int same_line(const DumpLine &a, const DumpLine &b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

// Line d kept as the dump's next: in the last run, where it is as that
// run's next line would be, or as the first of a new one.
inline int keep_line(Dump *dump, size_t *room, const DumpLine &d)
{
    if (dump->run_count > 0) {
        DumpRun &run = dump->runs[dump->run_count - 1];
        if (run.star == 0 ? goes_on(run, dump->count, d) : same_line(line_in_run(run, dump->count), d)) {
            ++dump->count;
            return 1;
        }
        // A * line right after a line of data alone in its run makes the
        // run one of a line and a * line in turn.
        const DumpLine &f = run.first;
        if (run.star == 0 && dump->count == run.from + 1 && f.kind == DATA && d.kind == STAR &&
            d.number == f.number + 1 && d.at == f.at + f.length + 1) {
            run.star = d.length + 1;
            ++dump->count;
            return 1;
        }
    }
    if (dump->run_count == *room && !runs_grow(dump, room))
        return 0;
    dump->runs[dump->run_count++] = DumpRun{d, static_cast<uint32_t>(dump->count++), 0};
    return 1;
}

}  // namespace

// The lines before the first of data are a header, or with no line of data
// the dump of nothing at most: they are judged as they come, and only the
// lines from the first of data on are kept, as runs of lines alike.
int scan_lines(const Text *text, Dump *dump)
{
    dump->text = text;
    size_t address_only = 0, others = 0;
    Layout layout{0, 0};
    DumpLine first_data{0, 0, 0, OTHER, 0, 0, 0, 0, 0, 0};  // kept, not scanned twice
    size_t stamped = 0;
    Line raw;
    int more = first_line(text, &raw);
    for (; more; more = next_line(text, &raw)) {
        stamped = 0;
        first_data = placed(scan_line(raw, &layout, &stamped), text, raw);
        const DumpLine &d = first_data;
        if (d.kind == DATA)
            break;
        dump->stamped += stamped;
        if (d.kind == BLANK)
            continue;
        ++dump->header;
        // A dump of nothing, as od writes one: its end address alone, 0.
        unsigned long long address = 1;
        if (d.kind == ADDRESS_ONLY && address_only++ == 0 &&
            number_in_base(raw.text + d.address_at, d.address_length, 16, &address) && address == 0)
            dump->empty = 1;
        else
            ++others;
    }
    if (others > 0)
        dump->empty = 0;
    size_t room = 0;
    if (!runs_grow(dump, &room))
        return 0;
    if (!more)
        return 1;
    dump->stamped += stamped;
    if (!keep_line(dump, &room, first_data))
        return 0;
    while (next_line(text, &raw))
        if (!keep_line(dump, &room, placed(scan_line(raw, &layout, &dump->stamped), text, raw)))
            return 0;
    return 1;
}

size_t run_of(const Dump &dump, size_t i)
{
    size_t low = 0, high = dump.run_count - 1;
    while (low < high) {
        const size_t middle = low + (high - low + 1) / 2;
        if (dump.runs[middle].from <= i)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}
