// Bare hex: nothing but byte digits and what people put around them, as
// xxd -p, od -An -tx1, a pasted list or one long string gives it. The proof
// is its regular shape: every token of one width (one byte, or a run of
// them) and one kind of gap between them, only the last of all shorter, or
// the first, as Python's bytes.hex(sep, n) groups from the right; or one
// token a line, every line as long as the first, only the last shorter.
// Runs of 2, 4 or 8 bytes may be words (od -An -x), whose byte order the
// text does not hold: only a short run, which no word dump writes, or the
// user's word says they are bytes. An address column, or a text column, is
// no bare hex.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "prepare.hpp"
#include "textcolumn.hpp"

namespace {

struct Shape {
    BareShape bare;
    size_t bytes;       // its bytes but the first run's
    const char *first;  // its first run's digits
};

// The digits of a line's first run, behind its mark.
const char *first_digits(Line line)
{
    line = trimmed(line);
    const char *c = line.text;
    const char *end = line.text + line.length;
    if (end - c >= 2 && c[0] == '0' && (c[1] == 'x' || c[1] == 'X'))
        return c + 2;
    while (c < end && hex_value(*c) < 0)
        ++c;
    return c;
}

// A colon and then a blank: the mark after a dump's address
// ("00000000: 20", xxd's line of a space), never a gap of bare hex.
int colon_then_blank(Line line)
{
    line = trimmed(line);
    for (size_t k = 0; k + 1 < line.length; ++k)
        if (line.text[k] == ':' && is_blank(line.text[k + 1]))
            return 1;
    return 0;
}

// The widths of all the text's runs in order, each line's middle ones
// counted once: the first of all, the last, and whether those between are
// of one width.
struct Runs {
    size_t count;
    size_t first, last, inner;
    int inner_one;
};

void add_run(Runs *runs, size_t width)
{
    if (runs->count == 0) {
        runs->first = runs->last = width;
    } else {
        if (runs->count >= 2) {
            if (runs->inner == 0)
                runs->inner = runs->last;
            else if (runs->inner != runs->last)
                runs->inner_one = 0;
        }
        runs->last = width;
    }
    ++runs->count;
}

// Whether every line's first run is an address that the next line's
// follows from the bytes after it, in one base: an address column, never
// data. Kept line by line, for each base.
const unsigned BASES[] = {16, 10, 8};
const size_t BASE_COUNT = sizeof BASES / sizeof BASES[0];
struct Column {
    int follows[BASE_COUNT];
    int before[BASE_COUNT];  // as it stood before the latest line
    int ends[BASE_COUNT];    // the latest line is an address alone, the one due: od's end
    unsigned long long next[BASE_COUNT];  // where the next line's address must be
};

void add_address(Column *column, const Shape &shape, size_t lines)
{
    for (size_t b = 0; b < BASE_COUNT; ++b) {
        // Once broken, a base stays so, and its end is never asked for.
        if (!column->follows[b]) {
            column->before[b] = 0;
            continue;
        }
        unsigned long long here = 0;
        // A dump's address has four digits at least; two may follow by chance.
        const int number = shape.bare.first >= 4 &&
                           number_in_base(shape.first, shape.bare.first, BASES[b], &here);
        column->before[b] = column->follows[b];
        column->ends[b] = number && shape.bare.tokens == 1 && lines > 0 && here == column->next[b];
        column->follows[b] = column->follows[b] && shape.bare.tokens > 1 && number &&
                             (lines == 0 || here == column->next[b]);
        column->next[b] = here + shape.bytes;
    }
}

int address_column(const Column &column, size_t lines)
{
    if (lines < 2)
        return 0;
    for (size_t b = 0; b < BASE_COUNT; ++b)
        if (column.follows[b] || (column.before[b] && column.ends[b]))
            return 1;
    return 0;
}

// The bare hex of a line that may end in od -tx1z's text column, >text<,
// which must then show its bytes: the column taken away, into `shape`, and
// 2 when there was one, 1 when not, 0 when the line is no bare hex, -1 when
// memory ran out; the bare hex's length in *part.
int bare_line_with_column(Line line, int single_byte, Bytes *bytes, BareShape *shape, size_t *part)
{
    line = trimmed(line);
    *part = line.length;
    const size_t before = bytes->size;
    if (line.length > 2 && line.text[line.length - 1] == '<') {
        // The column starts at a '>' after a blank: each is tried, since the
        // text itself may hold one.
        for (size_t at = 1; at + 1 < line.length; ++at) {
            if (line.text[at] != '>' || !is_blank(line.text[at - 1]))
                continue;
            const int bare = bare_hex_shape(line_of(line.text, at, line.number), bytes, shape);
            if (bare < 0)
                return -1;
            if (bare > 0 && text_agrees(&XXD_TEXT, line.text + at + 1, line.text + line.length - 1,
                                        bytes->data + before, bytes->size - before, single_byte)) {
                *part = at;
                return 2;
            }
            bytes->size = before;
        }
    }
    return bare_hex_shape(line, bytes, shape);
}

// Lines of one run of digits each, of an odd width, as basenc -w 63 cuts
// them: the pairs go on from line to line. The proof: every line but the
// last of that width, the last no wider, all the digits whole bytes. 1 when
// it is that, read; 0 when not; -1 when memory ran out.
int read_cut_runs(const Text *text, Bytes *bytes)
{
    size_t width = 0, digits = 0, last = 0, lines = 0;
    Line raw;
    for (int more = first_line(text, &raw); more; more = next_line(text, &raw)) {
        const Line line = trimmed(raw);
        for (size_t k = 0; k < line.length; ++k)
            if (hex_value(line.text[k]) < 0)
                return 0;
        if (lines == 0) {
            width = line.length;
            if (width % 2 == 0)
                return 0;  // each line holds its own pairs
        } else if (last != width) {
            return 0;  // a short line before this one
        }
        if (line.length > width)
            return 0;
        last = line.length;
        digits += line.length;
        ++lines;
    }
    if (lines < 2 || digits % 2 != 0)
        return 0;
    if (!bytes_reserve(bytes, digits / 2))
        return -1;
    int high = -1;
    for (int more = first_line(text, &raw); more; more = next_line(text, &raw)) {
        const Line line = trimmed(raw);
        for (size_t k = 0; k < line.length; ++k) {
            const int v = hex_value(line.text[k]);
            if (high < 0) {
                high = v;
            } else {
                bytes->data[bytes->size++] = static_cast<unsigned char>(high << 4 | v);
                high = -1;
            }
        }
    }
    return 1;
}

// A UUID alone, 8-4-4-4-12 digits apart by dashes, perhaps in braces as
// Windows writes one: its 16 bytes, in the order of its text. 1 when the
// text is that, 0 when not, -1 when memory ran out.
int read_uuid(const Text *text, Bytes *bytes)
{
    Line line;
    if (!first_line(text, &line))
        return 0;
    Line after = line;
    if (next_line(text, &after))
        return 0;
    line = trimmed(line);
    if (line.length == 38 && line.text[0] == '{' && line.text[37] == '}')
        line = line_of(line.text + 1, 36, line.number);
    if (line.length != 36)
        return 0;
    const size_t RUNS[] = {8, 4, 4, 4, 12};
    const char *c = line.text;
    for (size_t r = 0; r < 5; ++r) {
        if (r > 0 && *c++ != '-')
            return 0;
        if (!is_hex_run(c, RUNS[r]))
            return 0;
        c += RUNS[r];
    }
    for (size_t r = 0, at = 0; r < 5; at += RUNS[r] + 1, ++r)
        if (!append_hex_digits(bytes, line.text + at, RUNS[r]))
            return -1;
    return 1;
}

// psql's table of one bytea column: its heading, a rule of dashes, each
// value as \x and its digits, and "(N row)". 1 with the one value's bytes,
// 0 when the text is no such table, -1 when memory ran out, -2 when it
// holds several rows (said in `why`).
int read_bytea(const Text *text, Bytes *bytes, char *why, size_t room)
{
    Line at;
    if (!first_line(text, &at) || !next_line(text, &at))
        return 0;
    const Line rule = trimmed(at);
    for (size_t k = 0; k < rule.length; ++k)
        if (rule.text[k] != '-')
            return 0;
    // After the rule, the rows and the count.
    size_t after = 0;
    Line row = at, first_row = at, second_row = at, last = at;
    while (next_line(text, &row)) {
        if (++after == 1)
            first_row = row;
        else if (after == 2)
            second_row = row;
        last = row;
    }
    if (after < 2)
        return 0;
    const Line count = trimmed(last);
    if (count.length < 7 || count.text[0] != '(' || count.text[count.length - 1] != ')')
        return 0;
    const size_t rows = after - 1;
    row = at;
    for (size_t i = 0; i < rows; ++i) {
        next_line(text, &row);
        const Line value = trimmed(row);
        if (value.length < 2 || value.text[0] != '\\' || value.text[1] != 'x' ||
            (value.length > 2 && !is_hex_run(value.text + 2, value.length - 2)) ||
            value.length % 2 != 0)
            return 0;
    }
    char said[32];
    snprintf(said, sizeof said, "(%zu row%s)", rows, rows == 1 ? "" : "s");
    if (strlen(said) != count.length || memcmp(said, count.text, count.length) != 0)
        return 0;
    if (rows != 1) {
        snprintf(why, room, "line %zu: psql's table holds %zu rows of bytea: select the one",
                 static_cast<size_t>(second_row.number), rows);
        return -2;
    }
    const Line value = trimmed(first_row);
    return append_hex_digits(bytes, value.text + 2, value.length - 2) ? 1 : -1;
}

// The two plainest forms, read in one pass, a few steps a byte: pairs
// apart by blanks, any number a line, as od -An -tx1 writes them; or one
// run of digits a line, as xxd -p does, every line as wide as the first,
// only the last narrower. Judged line by line, both hold, with these bytes.
// 1 when the text is one of them, read into `bytes`, which held nothing; 0
// when not, with nothing kept, so that its lines are judged; -1 when memory
// ran out.
int read_plain_hex(const Text *text, Bytes *bytes)
{
    // A first character of no digit shows at once that it is neither.
    Line first;
    if (!first_line(text, &first) || hex_value(*trimmed(first).text) < 0)
        return 0;
    if (!bytes_reserve(bytes, text->size / 2))
        return -1;
    const char *end = text->data + text->size;
    // Written through a pointer of its own, which the room's fields do not
    // have to follow at every byte.
    unsigned char *const from = bytes->data + bytes->size;
    unsigned char *out = from;
    int pairs = 1;       // every run two digits
    int one_a_line = 1;  // every line one run, each as wide as the first but the last
    int narrower = 0;    // a line narrower than the first has come
    size_t width = 0;    // the first line's run
    // Each line ends in its LF, the last in the text's NUL, neither a blank.
    const char *c = first.text;
    for (; c <= end; ++c) {
        size_t runs = 0, length = 0;  // the line's runs, and its last one's digits
        for (;;) {
            while (is_blank(*c))
                ++c;
            const char *start = c;
            for (;;) {
                const int high = hex_value(c[0]);
                const int low = high < 0 ? -1 : hex_value(c[1]);
                if (low < 0)
                    break;
                *out++ = static_cast<unsigned char>(high << 4 | low);
                c += 2;
            }
            if (c == start)
                break;
            length = static_cast<size_t>(c - start);
            ++runs;
            pairs &= length == 2;
            // A second run after a wider one is neither form: no need to
            // walk the rest of a long line.
            if (!is_blank(*c) || (!pairs && runs > 1))
                break;
        }
        if (c < end && *c != '\n')
            break;
        if (runs == 0)
            continue;
        if (width == 0)
            width = length;
        if (runs != 1 || narrower || length > width)
            one_a_line = 0;
        else if (length < width)
            narrower = 1;
        if (!pairs && !one_a_line)
            break;
    }
    // Broken off before the text's end: neither form.
    if (c <= end) {
        bytes_free(bytes);
        return 0;
    }
    bytes->size += static_cast<size_t>(out - from);
    return 1;
}

// The forms read whole before any line is judged: a UUID, psql's bytea,
// runs cut across lines. DOES_NOT_APPLY when the text is none of them.
Verdict read_whole_forms(const Text *text, Reading *reading, char *why, size_t room)
{
    const int uuid = read_uuid(text, &reading->bytes);
    if (uuid != 0) {
        reading->kind = "a UUID";
        snprintf(reading->detail, sizeof reading->detail,
                 "its 16 bytes in the order of its text, as RFC 9562 has them; a Windows GUID "
                 "in memory holds its first three fields the other way round");
        return uuid > 0 ? HOLDS : NO_MEMORY;
    }
    const int bytea = read_bytea(text, &reading->bytes, why, room);
    if (bytea != 0) {
        reading->kind = "a PostgreSQL bytea value, as psql shows it";
        reading->left_out = 3;
        reading->left_out_why = "the table's heading, rule and count of rows";
        return bytea > 0 ? HOLDS : bytea == -1 ? NO_MEMORY : REFUSED;
    }
    const int cut = read_cut_runs(text, &reading->bytes);
    if (cut != 0) {
        reading->kind = "bare hex, its pairs cut across lines";
        return cut > 0 ? HOLDS : NO_MEMORY;
    }
    return DOES_NOT_APPLY;
}

// What the lines so far have shown, kept as each is judged.
struct Seen {
    Column column;
    size_t first_number, first_width;  // the first line's, and its first run's
    size_t off_width;  // the first line but the first with a run not the first line's width
    size_t last_number;
    size_t lines;
    int several;  // a line of more than one run
    int columns;  // whether the lines end in a text column, once known
    char gap;
    Runs runs;
    // The last line's bare hex, trimmed, before its text column if it has
    // one, and its shape: a line laid out as it is of that shape. Whether
    // it has a text column.
    Line last;
    BareShape last_shape;
    size_t last_bytes;  // its bytes but its first run's
    int last_column;
};

// The pairs of a line of digits and blanks whose runs are whole bytes.
int append_pairs(Line line, Bytes *bytes)
{
    if (!bytes_reserve(bytes, line.length / 2))
        return 0;
    unsigned char *out = bytes->data + bytes->size;
    int high = -1;
    for (size_t k = 0; k < line.length; ++k) {
        const int v = hex_value(line.text[k]);
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            *out++ = static_cast<unsigned char>(high << 4 | v);
            high = -1;
        }
    }
    bytes->size = static_cast<size_t>(out - bytes->data);
    return 1;
}

// One line judged and its bytes read: HOLDS to go on, or why not.
Verdict take_line(Line line, int single_byte, Seen *seen, Reading *reading, char *why, size_t room)
{
    const size_t number = line.number;
    // Trimmed once here, so that each look below finds nothing to trim.
    line = trimmed(line);
    // A * line stands for repeated lines of a dump: no bare hex.
    if (line.length == 1 && line.text[0] == '*') {
        snprintf(why, room, "line %zu: a * line, which only a dump with addresses has", number);
        return DOES_NOT_APPLY;
    }
    Shape shape{{0, 0, 0, 0, 0}, 0, line.text};
    const size_t before = reading->bytes.size;
    int bare = 0;
    size_t part = line.length;
    const Line last = seen->last;
    const int alike = seen->lines > 0 && !seen->last_column && laid_out_alike(last, line);
    if (alike) {
        // Its digits where the last line's stood: that line's shape, and
        // its pairs in order. Once runs of several widths have come the
        // text is no bare hex, whatever follows: then only how many bytes
        // the line holds counts, for the address its first run may be.
        shape.bare = seen->last_shape;
        bare = !seen->runs.inner_one || append_pairs(line, &reading->bytes) ? 1 : -1;
    } else if (seen->lines > 0 && seen->last_column && line.length > last.length + 1 &&
               line.text[last.length] == '>' && line.text[line.length - 1] == '<' &&
               laid_out_alike(last, line_of(line.text, last.length, number))) {
        // A text column where the last line's began, after digits laid out
        // as its: no > stands before it, so it is the column if it shows
        // the bytes; if not, the line is judged the long way.
        if (!append_pairs(line_of(line.text, last.length, number), &reading->bytes)) {
            bare = -1;
        } else if (text_agrees(&XXD_TEXT, line.text + last.length + 1, line.text + line.length - 1,
                               reading->bytes.data + before, reading->bytes.size - before, single_byte)) {
            shape.bare = seen->last_shape;
            part = last.length;
            bare = 2;
        } else {
            reading->bytes.size = before;
        }
    }
    if (bare == 0) {
        shape.first = first_digits(line);
        bare = bare_line_with_column(line, single_byte, &reading->bytes, &shape.bare, &part);
    }
    // A text column on every line, or on none.
    if (bare > 0 && seen->columns != -1 && (bare == 2) != seen->columns)
        bare = 0;
    if (bare > 0)
        seen->columns = bare == 2;
    if (bare > 0 && shape.bare.gap == ':' && colon_then_blank(line)) {
        snprintf(why, room, "line %zu: a colon and a blank after its first run, as after an address",
                 number);
        return seen->lines == 0 ? DOES_NOT_APPLY : REFUSED;
    }
    const BareShape &b = shape.bare;
    // Runs of several widths on one line: an address column, or words (only
    // the first may be short, Python's way, and only on the first line);
    // another kind of gap than the lines before: no list of one kind.
    const size_t rest = b.tokens > 2 ? b.middle : b.last;
    const int mixed = b.middle == MIXED || (b.tokens > 1 && b.first != rest &&
                                             !(seen->lines == 0 && b.first < rest) &&
                                             !(b.tokens == 2 && b.last < b.first));
    const int other_gap = bare > 0 && b.tokens > 1 && seen->gap != 0 && b.gap != seen->gap;
    if (bare <= 0 || mixed || other_gap) {
        if (bare < 0)
            return NO_MEMORY;
        if (seen->lines == 0) {
            snprintf(why, room, "line %zu: not bare hex of one width", number);
            return DOES_NOT_APPLY;
        }
        snprintf(why, room,
                 bare == 0 ? "line %zu: not bare hex like the lines before it"
                 : mixed   ? "line %zu: runs of digits of more than one width"
                           : "line %zu: another kind of gap between its runs than the lines before",
                 number);
        return REFUSED;
    }
    shape.bytes = alike ? seen->last_bytes : reading->bytes.size - before - b.first / 2;
    if (b.tokens > 1)
        seen->gap = b.gap, seen->several = 1;
    add_run(&seen->runs, b.first);
    if (b.tokens > 2)
        add_run(&seen->runs, b.middle);
    if (b.tokens > 1)
        add_run(&seen->runs, b.last);
    add_address(&seen->column, shape, seen->lines);
    if (seen->lines == 0)
        seen->first_number = number, seen->first_width = b.first;
    const size_t w = seen->first_width;
    if (seen->off_width == 0 &&
        (b.first != w || (b.tokens > 2 && b.middle != w) || (b.tokens > 1 && b.last != w)))
        seen->off_width = number;
    seen->last_number = number;
    ++seen->lines;
    seen->last = line_of(line.text, part, number);
    seen->last_shape = b;
    seen->last_bytes = shape.bytes;
    seen->last_column = bare == 2;
    return HOLDS;
}

// The widths of all the runs: every run of one width; the very last alone
// may be shorter, or on a single line the very first (Python groups from
// the right), not both. With several lines the first sets the width, as a
// reader sees it. Runs of 2, 4 or 8 bytes may be words.
Verdict judge_widths(const Seen &seen, const Choice *choice, char *why, size_t room)
{
    const Runs &runs = seen.runs;
    const size_t width = seen.lines > 1 ? runs.first
                         : runs.count >= 3 ? runs.inner
                         : runs.first > runs.last ? runs.first : runs.last;
    const int short_first = runs.first < width, short_last = runs.last < width;
    if (!runs.inner_one || (runs.count >= 3 && runs.inner != width) || runs.last > width ||
        (short_first && short_last)) {
        // The first line whose runs are not the width: with several lines
        // the width is the first line's; one line is its own.
        const size_t at = seen.lines == 1     ? seen.first_number
                          : seen.off_width != 0 ? seen.off_width
                                                : seen.last_number;
        snprintf(why, room, "line %zu: runs of digits of more than one width%s", at,
                 seen.several ? "" : " (each line but the last must be as long as the first)");
        return REFUSED;
    }
    // Words, or bytes in file order: nothing in the text tells them apart
    // but a short run, which a dump of words never has.
    if (seen.several && (width == 4 || width == 8 || width == 16) && !short_first && !short_last &&
        !choice->file_order) {
        snprintf(why, room,
                 "line %zu: runs of %zu digits, as od -An -x writes words of %zu bytes, whose byte "
                 "order the text does not hold, or bytes in file order, as Python's bytes.hex(' ', %zu) "
                 "does; --file-order reads them as bytes in file order",
                 seen.first_number, width, width / 2, width / 2);
        return REFUSED;
    }
    return HOLDS;
}

}  // namespace

Verdict read_bare_hex(const Text *text, const Choice *choice, Reading *reading, char *why, size_t room)
{
    const Verdict whole = read_whole_forms(text, reading, why, room);
    if (whole != DOES_NOT_APPLY)
        return whole;
    const int plain = read_plain_hex(text, &reading->bytes);
    if (plain != 0) {
        reading->kind = "bare hex";
        return plain > 0 ? HOLDS : NO_MEMORY;
    }
    // Each line is judged as it comes, so that nothing is kept for it.
    Seen seen{{{1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}}, 0, 0, 0, 0, 0, 0, -1, 0, {0, 0, 0, 0, 1},
              {nullptr, 0, 0}, {0, 0, 0, 0, 0}, 0, 0};
    Line line;
    for (int more = first_line(text, &line); more; more = next_line(text, &line)) {
        const Verdict taken = take_line(line, text->single_byte, &seen, reading, why, room);
        if (taken != HOLDS)
            return taken;
    }
    if (seen.lines == 0)
        return DOES_NOT_APPLY;
    // Whatever the widths, a column of addresses makes it a dump, whose
    // reader judges it.
    if (seen.several && address_column(seen.column, seen.lines)) {
        snprintf(why, room,
                 "line %zu: the first run of every line is an address the next line's follows: a "
                 "dump with addresses, no bare hex",
                 seen.first_number);
        return DOES_NOT_APPLY;
    }
    const Verdict verdict = judge_widths(seen, choice, why, room);
    if (verdict == HOLDS) {
        reading->kind = seen.columns == 1 ? "bare hex with a text column" : "bare hex";
        if (seen.columns == 1) {
            reading->left_out_why = "";
            snprintf(reading->detail, sizeof reading->detail, "its text column shows its bytes");
        }
    }
    return verdict;
}
