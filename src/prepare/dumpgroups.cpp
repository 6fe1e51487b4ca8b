// A dump line's bytes: its groups, and where a text column follows, as many
// of them as the column shows. A line between others holds as many bytes
// as the first, so only that count is tried; the first and the last line
// are tried every way, from the most groups down.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dumpread.hpp"
#include "prepare.hpp"
#include "textcolumn.hpp"

namespace {

// The bytes of n digits at `c`, n even, into `to`: negative where one is no
// digit, since a -1 makes the OR of them all negative.
inline int read_pairs(const char *c, size_t n, unsigned char *to)
{
    int values = 0;
    for (size_t d = 0; d < n; d += 2) {
        const int high = hex_value(c[d]), low = hex_value(c[d + 1]);
        values |= high | low;
        // Shifted unsigned: a -1 is thrown away, never shifted.
        to[d / 2] = static_cast<unsigned char>(static_cast<unsigned>(high) << 4 | static_cast<unsigned>(low));
    }
    return values;
}

// The bytes of k groups of n digits one blank apart from `c`, into `to`:
// negative where one of their characters is no digit, or where a blank does
// not follow each but a last one that ends the line.
inline int read_spaced(const char *c, const char *end, size_t k, size_t n, unsigned char *to)
{
    int values = 0;
    for (size_t g = 0; g < k; ++g, c += n + 1, to += n / 2)
        values |= read_pairs(c, n, to) | (is_blank(c[n]) || c + n == end ? 0 : -1);
    return values;
}

// The bytes of the k groups from `from`, appended, each of the dump's width
// but perhaps the last, which may be shorter on the last line; `after` set
// past the k-th. 1 when they are that, 0 when not, -1 when memory ran out.
int group_bytes(const Dump &dump, const DumpLine &d, const char *from, const char *end, size_t k,
                int reversed, Bytes *out, const char **after)
{
    // Room for the whole line at once; the groups then go straight in.
    if (!bytes_reserve(out, k * (dump.group_digits / 2)))
        return -1;
    // The groups were found to be digits, perhaps behind 0x, when the
    // line was scanned: here each is read as it is walked.
    const size_t most = dump.group_digits;
    const ptrdiff_t width = static_cast<ptrdiff_t>(most);
    const char *c = from;
    unsigned char *to = out->data + out->size;
    // Groups the scan found where the line before said need no look again.
    if (d.spaced && d.groups_end - d.groups_at == d.groups * (most + 1) - 1 && !dump.group_prefix &&
        !reversed) {
        for (size_t g = 0; g < k; ++g, c += most + 1, to += most / 2)
            most == 4 ? read_pairs(c, 4, to) : most == 2 ? read_pairs(c, 2, to) : read_pairs(c, most, to);
        out->size = static_cast<size_t>(to - out->data);
        *after = c - 1;
        return 1;
    }
    // Most lines hold groups of the dump's width one blank apart: each is
    // read where the one before says, and a blank or an x among the digits,
    // or no blank after them, sends the line the long way.
    if (!dump.group_prefix && !reversed && k > 0 &&
        static_cast<size_t>(end - from) >= k * (most + 1) - 1) {
        const int values = most == 4   ? read_spaced(c, end, k, 4, to)
                           : most == 2 ? read_spaced(c, end, k, 2, to)
                                       : read_spaced(c, end, k, most, to);
        if (values >= 0) {
            out->size += k * (most / 2);
            *after = c + k * (most + 1) - 1;
            return 1;
        }
    }
    for (size_t g = 0; g < k; ++g) {
        // The line end after the line is no blank.
        while (is_blank(*c))
            ++c;
        const int prefixed = end - c > 2 && c[0] == '0' && (c[1] == 'x' || c[1] == 'X');
        if (prefixed != dump.group_prefix)
            return 0;
        c += 2 * prefixed;
        unsigned char *const group = to;
        // A group of the full width is read straight, the widths of the
        // common tools unrolled.
        const ptrdiff_t left = end - c;
        int values = -1;
        if (left >= width && (left == width || is_blank(c[most])))
            values = most == 2   ? read_pairs(c, 2, to)
                     : most == 4 ? read_pairs(c, 4, to)
                     : most == 8 ? read_pairs(c, 8, to)
                                 : read_pairs(c, most, to);
        if (values >= 0) {
            c += most;
            to += most / 2;
        } else {
            to = group;
            const char *stop = c;
            while (stop < end && !is_blank(*stop))
                ++stop;
            // Only a line's last group may be short, where the line's width
            // is no multiple of the group's (xxd -c 7 -g 3); none is longer,
            // or odd.
            const size_t length = static_cast<size_t>(stop - c);
            if (length % 2 != 0 || length > most || (length != most && g + 1 != k))
                return 0;
            for (; c < stop; c += 2)
                *to++ = static_cast<unsigned char>(hex_value(c[0]) << 4 | hex_value(c[1]));
        }
        // Read as words of the other byte order, to tell xxd -e apart.
        if (reversed)
            for (unsigned char *a = group, *b = to; a + 1 < b; ++a, --b) {
                const unsigned char keep = *a;
                *a = b[-1];
                b[-1] = keep;
            }
    }
    out->size = static_cast<size_t>(to - out->data);
    *after = c;
    return 1;
}

// The characters from `from` to `end`: UTF-8 ones, or bytes of a page.
size_t count_characters(const char *from, const char *end, int single_byte)
{
    if (single_byte)
        return static_cast<size_t>(end - from);
    size_t n = 0;
    for (const char *c = from; c < end; ++c)
        n += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
    return n;
}

// Whether what follows a line's groups, from `after` to `end`, is a text
// column that shows their `n` bytes. A column may begin and end with a bar
// or a bracket of its own, and both shapes are tried; Wireshark shows a full
// line's text in two halves of eight; a blank after the column, which a
// copy may add, is tried away, since the column itself may end in a space.
int column_fits(const Dump &dump, const char *after, const char *end, const unsigned char *bytes,
                size_t n)
{
    // Where each character is one byte, a column's characters need no count.
    const int single_byte = dump.text->single_byte || dump.text->ascii;
    const char *line_end = end;
    for (int tries = 0; tries < 2; ++tries) {
        // Then without the blanks at the end, where there are any.
        if (tries == 1) {
            while (line_end > after && is_blank(line_end[-1]))
                --line_end;
            if (line_end == end)
                break;
        }
        // Either shape that fits will do: the plain one, the most common,
        // is tried first.
        for (int bracketed = 0; bracketed <= 1; ++bracketed) {
            const char *text_end = nullptr;
            const char *column = text_column(after, line_end, n, single_byte, bracketed, &text_end);
            if (column != nullptr && text_agrees(bracketed ? &XXD_TEXT : dump.text_rule, column,
                                                 text_end, bytes, n, single_byte))
                return 1;
        }
        const char *text_end = nullptr;
        const char *column = n > 8 ? text_column(after, line_end, n + 1, single_byte, 0, &text_end)
                                   : nullptr;
        if (column != nullptr &&
            text_agrees_in_halves(dump.text_rule, column, text_end, bytes, n, single_byte))
            return 1;
    }
    return 0;
}

// The counts of groups worth trying on a line, walked from the most down:
// a text column of k groups' bytes (its bars, or a space between halves,
// two more) must fit after group k, and every run after group k stand
// inside it. The first holds for fewer groups once it holds, the second
// fails for fewer once it fails: so a long line costs its length, not its
// square. Kept as the walk goes: group k, and the characters from it and
// from the group after it to the line's end, without the blanks there,
// which a copy may add and a column of spaces ends in.
struct Walk {
    const char *from;
    Token group;
    size_t tail, tail_after, trailing;
    int single_byte;
};

Walk start_walk(const Dump &dump, const DumpLine &d)
{
    Walk w{groups_start(dump, d), group_before(groups_start(dump, d), groups_end(dump, d)), 0, 0, 0,
           dump.text->single_byte || dump.text->ascii};
    const char *to_end = line_end(dump, d);
    while (to_end > w.group.text && is_blank(to_end[-1]))
        --to_end, ++w.trailing;
    w.tail = count_characters(w.group.text, to_end, w.single_byte);
    return w;
}

void walk_back(Walk *w)
{
    const Token before = group_before(w->from, w->group.text);
    w->tail_after = w->tail;
    w->tail += count_characters(before.text, w->group.text, w->single_byte);
    w->group = before;
}

}  // namespace

int spaced_line_bytes(const Dump &dump, const DumpLine &d, size_t line_width, Bytes *bytes)
{
    // Spaced groups are digits alone, never behind 0x; of the dump's width
    // where they span what that says.
    const size_t width = dump.group_digits, each = width / 2;
    if (!d.spaced || d.groups * each != line_width || d.groups_end - d.groups_at != d.groups * (width + 1) - 1)
        return 0;
    if (!bytes_reserve(bytes, line_width))
        return -1;
    const char *from = groups_start(dump, d), *end = line_end(dump, d);
    unsigned char *to = bytes->data + bytes->size;
    if ((width == 2 ? read_spaced(from, end, d.groups, 2, to) : read_spaced(from, end, d.groups, width, to)) < 0)
        return 0;
    bytes->size += line_width;
    return 1;
}

int line_bytes(const Dump &dump, const DumpLine &d, size_t line_width, int last, int has_text,
               int reversed, Bytes *bytes, char *why, size_t room)
{
    const size_t number = d.number;
    const char *end = line_end(dump, d);
    const size_t start = bytes->size;
    const size_t each = dump.group_digits / 2;
    size_t k_found = 0, fits_found = 0, k_full = 0, fits_full = 0;
    // A line between others holds as many bytes as the first: only that
    // many groups need trying. With no text column nothing may follow the
    // groups: all of them are the line's, or none.
    size_t most = d.groups, least = 1;
    if (line_width != 0 && !last && dump.group_digits >= 2) {
        most = least = (line_width + each - 1) / each;
        if (most > d.groups)
            most = least = d.groups;
    }
    if (!has_text)
        least = most;
    // Walked only where several counts are tried; then the most is all.
    const int walking = most > least;
    Walk walk{};
    if (walking)
        walk = start_walk(dump, d);
    size_t parsed = 0;  // the groups whose bytes the buffer holds
    for (size_t k = most; k >= least; --k) {
        if (walking) {
            if (k < most)
                walk_back(&walk);
            const size_t after = walk.tail - walk.group.length + walk.trailing;
            if (k < d.groups && walk.tail_after > k * each + 2)
                break;
            if (after < (k - 1) * each + 1)
                continue;
        }
        bytes->size = start;
        const char *after = nullptr;
        const int got = group_bytes(dump, d, groups_start(dump, d), end, k, reversed, bytes, &after);
        parsed = got > 0 ? k : 0;
        if (got < 0)
            return -1;
        if (got == 0)
            continue;
        const size_t n = bytes->size - start;
        if (line_width != 0 && n > line_width)
            continue;
        // What follows the groups: the text column, or nothing.
        const int fits = has_text ? column_fits(dump, after, end, bytes->data + start, n)
                                  : trimmed(line_of(after, static_cast<size_t>(end - after), 0)).length == 0;
        if (!fits)
            continue;
        ++fits_found;
        k_found = k;
        if (n == line_width)
            ++fits_full, k_full = k;
    }
    // Two ways to read one line: a full one is the one meant, but for the
    // last line, which may be short.
    if (fits_found > 1 && fits_full == 1 && !last) {
        k_found = k_full;
    } else if (fits_found > 1) {
        snprintf(why, room, "line %zu: its bytes and its text column can be told apart in two ways",
                 number);
        return 0;
    }
    if (fits_found > 0 && parsed != k_found) {
        bytes->size = start;
        const char *after = nullptr;
        const int got = group_bytes(dump, d, groups_start(dump, d), end, k_found, reversed, bytes, &after);
        if (got < 0)
            return -1;
        if (got == 0)
            fits_found = 0;
    }
    if (fits_found == 0) {
        snprintf(why, room,
                 has_text ? "line %zu: its text column does not show its bytes, or the line is cut "
                            "short"
                          : "line %zu: not bytes of the dump's width alone",
                 number);
        return 0;
    }
    return 1;
}
