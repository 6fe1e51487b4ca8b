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
// is the last line's that had one, and becomes this one's where it has
// one: so a line after a * line, or after one whose text column looks like
// a group, is laid out as the lines before, and of their shape. A line
// behind a time stamp is counted in *stamped.
DumpLine scan_line(Line raw, Layout *layout, size_t *stamped)
{
    const Layout before = *layout;
    Line line = trimmed(raw);
    DumpLine d{0, 0, 0, OTHER, 0, 0, 0, 0, 0, 0};
    // Most lines are no log's: a stamp starts with its bracket.
    const size_t stamp = line.length > 0 && line.text[0] == '[' ? time_stamp(line) : 0;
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
    // Only a span that such groups fill is worth trying on the next line:
    // a last token of another width, which does not start right after a
    // blank where the groups' width says, is most likely a text column's.
    const char *last = groups_to - width;
    if (d.groups > 0 && static_cast<size_t>(groups_to - groups) == d.groups * (width + 1) - 1 &&
        (d.groups == 1 || (is_blank(last[-1]) && !is_blank(last[0]))))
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

// A block of twice the room, or of the first, for `size` bytes an item:
// null, and the room as it was, when memory ran out.
void *grown(void *block, size_t *room, size_t first, size_t size)
{
    const size_t more = *room < first ? first : *room * 2;
    if (more > static_cast<size_t>(-1) / 2 / size)
        return nullptr;
    void *moved = realloc(block, more * size);
    if (moved != nullptr)
        *room = more;
    return moved;
}

// What keeping the lines needs beside the dump: the rooms taken, the marks'
// words written, and the line kept last: its mark, and whether it stood
// right after the line before.
struct Keeping {
    size_t run_room;
    size_t mark_room;
    size_t mark_words;
    DumpLine last;
    int last_marked;
    int last_after;
};

// Room for more runs.
int runs_grow(Dump *dump, Keeping *k)
{
    void *runs = grown(dump->runs, &k->run_room, 64, sizeof(DumpRun));
    if (runs != nullptr)
        dump->runs = static_cast<DumpRun *>(runs);
    return runs != nullptr;
}

// Marks for every line up to line i: the words since the last written
// start with no mark, after the marks before them.
int marks_up_to(Dump *dump, Keeping *k, size_t i)
{
    while (k->mark_words <= i / 64) {
        if (k->mark_words == k->mark_room) {
            void *marks = grown(dump->marks, &k->mark_room, 64, sizeof(Marks));
            if (marks == nullptr)
                return 0;
            dump->marks = static_cast<Marks *>(marks);
        }
        const Marks *before = k->mark_words > 0 ? &dump->marks[k->mark_words - 1] : nullptr;
        const uint64_t counted =
            before == nullptr ? 0 : before->before + static_cast<uint64_t>(__builtin_popcountll(before->bits));
        dump->marks[k->mark_words++] = Marks{0, counted};
    }
    return 1;
}

// Line i marked as of its run's second shape.
int mark(Dump *dump, Keeping *k, size_t i)
{
    if (!marks_up_to(dump, k, i))
        return 0;
    dump->marks[i / 64].bits |= uint64_t{1} << (i % 64);
    return 1;
}

// Whether two lines are of one shape: alike in every field but where they
// stand. The fields before the length are compared two words at a time.
inline int same_shape(const DumpLine &a, const DumpLine &b)
{
    uint64_t x[2], y[2];
    memcpy(x, &a, sizeof x);
    memcpy(y, &b, sizeof y);
    return x[0] == y[0] && x[1] == y[1] && a.length == b.length;
}

// The kinds of line a run of two shapes holds: those of a dump.
inline int of_a_dump(LineKind kind)
{
    return kind == DATA || kind == STAR || kind == ADDRESS_ONLY;
}

// The most lines of a run that becomes one of two shapes.
const uint32_t TWO_FROM_AT_MOST = 64;

// Line d kept as the last run's next, marked or not.
inline int join(Dump *dump, Keeping *k, const DumpLine &d, int marked, int after)
{
    if (marked && !mark(dump, k, dump->count))
        return 0;
    ++dump->count;
    k->last = d;
    k->last_marked = marked;
    k->last_after = after;
    return 1;
}

// Line d kept as the dump's next: in the last run, where it stands right
// after the line before and is of one of the run's shapes; or as the
// first of a new run.
int keep_line(Dump *dump, Keeping *k, const DumpLine &d)
{
    const size_t i = dump->count;
    const int after = i > 0 && d.number == k->last.number + 1 && d.at == k->last.at + k->last.length + 1;
    // Most often a line is of the last one's shape.
    if (after && same_shape(k->last, d))
        return join(dump, k, d, k->last_marked, 1);
    if (i > 0) {
        DumpRun &run = dump->runs[dump->run_count - 1];
        // Lines of no dump, of any length, are found again by the text's
        // walk, which finds every line kept.
        if (run.first.kind == OTHER && d.kind == OTHER) {
            run.mode = LOOSE;
            return join(dump, k, d, 0, after);
        }
        if (after && run.mode == TWO_SHAPES && same_shape(run.second, d))
            return join(dump, k, d, 1, 1);
        if (after && run.mode == TWO_SHAPES && same_shape(run.first, d))
            return join(dump, k, d, 0, 1);
        // A line of the shape of the run before, after a line alone in its
        // run that stands right after that run: the two shapes come in
        // turn, as od writes lines and * lines, and the two runs are one.
        // Only where they come often: a long run's one other line costs
        // less as a run of its own than as marks walked on every line.
        if (after && k->last_after && run.mode == ALIKE && run.from + 1 == i && dump->run_count >= 2 &&
            of_a_dump(run.first.kind)) {
            DumpRun &before = dump->runs[dump->run_count - 2];
            if (before.mode == ALIKE && run.from - before.from <= TWO_FROM_AT_MOST &&
                same_shape(before.first, d) && of_a_dump(d.kind)) {
                if (!mark(dump, k, i - 1))
                    return 0;
                before.second = run.first;
                before.mode = TWO_SHAPES;
                --dump->run_count;
                return join(dump, k, d, 0, 1);
            }
        }
    }
    if (dump->run_count == k->run_room && !runs_grow(dump, k))
        return 0;
    const DumpLine none{0, 0, 0, OTHER, 0, 0, 0, 0, 0, 0};
    dump->runs[dump->run_count++] = DumpRun{d, none, static_cast<uint32_t>(i), ALIKE};
    return join(dump, k, d, 0, after);
}

}  // namespace

// A line of no dump is scanned again as it was: its fields owe nothing to
// the line before, which only lays out the groups of a line of data.
DumpLine loose_after(const Dump &dump, const DumpLine &d, size_t lines)
{
    Line raw = line_of(line_start(dump, d), d.length, d.number);
    for (size_t n = 0; n < lines; ++n)
        next_line(dump.text, &raw);
    Layout none{0, 0};
    size_t stamped = 0;
    return placed(scan_line(raw, &none, &stamped), dump.text, raw);
}

void dump_free(Dump *dump)
{
    free(dump->runs);
    free(dump->marks);
    dump->runs = nullptr;
    dump->marks = nullptr;
}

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
    Keeping k{0, 0, 0, first_data, 0, 0};
    if (!runs_grow(dump, &k))
        return 0;
    if (!more)
        return 1;
    dump->stamped += stamped;
    if (!keep_line(dump, &k, first_data))
        return 0;
    while (next_line(text, &raw)) {
        // A line laid out as the last, right after it with no blank line
        // between, which the run's walk could not place, scans as that did,
        // where that one's groups were where the line before said, which
        // left the layout as it was: it is not scanned. Tried only after a
        // line that ends in its groups, or in one character more, a blank
        // as a copy may add; not after a text column.
        const DumpLine &last = k.last;
        if (!k.last_marked && last.spaced && last.length - last.groups_end <= 1 &&
            raw.text == text->data + last.at + last.length + 1 &&
            laid_out_alike(line_of(text->data + last.at, last.length, last.number), raw)) {
            ++dump->count;
            k.last.at = static_cast<uint32_t>(raw.text - text->data);
            k.last.number = raw.number;
            k.last_after = 1;
            continue;
        }
        const DumpLine d = placed(scan_line(raw, &layout, &dump->stamped), text, raw);
        // Most often a line is of the last one's shape, right after it,
        // and that one is not marked: only where it stands changes.
        if (!k.last_marked && d.number == k.last.number + 1 && d.at == k.last.at + k.last.length + 1 &&
            same_shape(k.last, d)) {
            ++dump->count;
            k.last.at = d.at;
            k.last.number = d.number;
            k.last_after = 1;
        } else if (!keep_line(dump, &k, d)) {
            return 0;
        }
    }
    // Every line's marks, where any are.
    return dump->marks == nullptr || marks_up_to(dump, &k, dump->count - 1);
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
