// A dump's addresses: every line's is the one before plus that line's byte
// count, in one base (hex, decimal or octal); where the addresses read in
// several bases, every base that holds must give the same bytes. A break
// is counted and read past, so that the base in which the fewest lines
// break is the one a refusal names.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dumpread.hpp"

namespace {

struct Outcome {
    Verdict verdict;
    size_t breaks;  // lines whose address does not follow: the likeliest base has fewest
    char why[300];
};

// Where one base's reading stands, line by line.
struct Place {
    unsigned long long expected;  // the address the next line must have
    size_t line_width;            // bytes a line, once the first is read
    size_t previous_start, previous_count;  // the last data line's bytes
    int after_star;
    int first;
};

// A line's address in `base`, which must be as wide as the others, a
// number, and for the first line 0 but where the user's word or gdb's
// layout lets a dump start elsewhere. 0 with `o->why` when it is not.
int address_in_base(const Dump &dump, const DumpLine &d, unsigned base, const Place &place,
                    unsigned long long *address, Outcome *o)
{
    const Token a = line_address(dump, d);
    const size_t number = d.number;
    if (a.length != dump.address_digits) {
        snprintf(o->why, sizeof o->why, "line %zu: its address is not like the others", number);
        return 0;
    }
    if (!number_in_base(a.text, a.length, base, address)) {
        // No number in this base: the likeliest only where none is.
        snprintf(o->why, sizeof o->why, "line %zu: its address is no number", number);
        o->breaks = static_cast<size_t>(-2);
        return 0;
    }
    if (place.first && *address != 0 && !dump.group_prefix && !dump.partial) {
        snprintf(o->why, sizeof o->why,
                 "line %zu: the dump starts at address %.*s, not at 0: lines are missing, or it is "
                 "of part of a file, which --partial reads from its first address",
                 number, static_cast<int>(a.length), a.text);
        return 0;
    }
    return 1;
}

// The end address: nothing but blank lines may follow it.
int nothing_after(const Dump &dump, size_t i, DumpWalk w, size_t to, Outcome *o)
{
    for (size_t j = i + 1; j < to; ++j) {
        const DumpLine &after = dump_line_near(dump, j, &w);
        if (after.kind != BLANK) {
            snprintf(o->why, sizeof o->why, "line %zu: a line after the end address of line %zu",
                     static_cast<size_t>(after.number), static_cast<size_t>(dump_line(dump, i).number));
            return 0;
        }
    }
    return 1;
}

// One reading of the data lines, addresses in `base`; with `to_a_break`,
// given up at the first break, which only says that this base cannot hold.
Outcome read_in_base(const Dump &dump, size_t from, size_t to, unsigned base, int has_text,
                     int reversed, int to_a_break, Bytes *bytes, size_t *filled, size_t *stars)
{
    Outcome o{REFUSED, 0, ""};
    Place p{0, 0, 0, 0, 0, 1};
    DumpWalk w = walk_from(dump, from);
    for (size_t i = from; i < to; ++i) {
        const DumpLine &d = dump_line_near(dump, i, &w);
        if (d.kind == BLANK)
            continue;
        if (d.kind == STAR) {
            if (p.first || p.after_star) {
                snprintf(o.why, sizeof o.why, "line %zu: a * line with no line before it to repeat",
                         static_cast<size_t>(d.number));
                return o;
            }
            p.after_star = 1;
            ++*stars;
            continue;
        }
        // A base with a break cannot hold: it reads on only to count its
        // breaks, and keeps no more than the line before.
        if (o.breaks > 0 && p.previous_start > 0) {
            memmove(bytes->data, bytes->data + p.previous_start, p.previous_count);
            bytes->size = p.previous_count;
            p.previous_start = 0;
        }
        unsigned long long address = 0;
        if (!address_in_base(dump, d, base, p, &address, &o))
            return o;
        if (p.first)
            p.expected = address, p.first = 0;
        if (p.after_star) {
            const int got = fill_star(bytes, p.previous_start, p.previous_count, p.expected, address,
                                      filled, d.number, o.why, sizeof o.why);
            if (got <= 0) {
                o.verdict = got < 0 ? NO_MEMORY : REFUSED;
                return o;
            }
            p.expected = address;
            p.after_star = 0;
        }
        if (address != p.expected) {
            const Token a = line_address(dump, d);
            if (o.breaks++ == 0)
                snprintf(o.why, sizeof o.why,
                         "line %zu: address %.*s, where the line before ends at another: a line is "
                         "missing, moved or cut short",
                         static_cast<size_t>(d.number), static_cast<int>(a.length), a.text);
            p.expected = address;
            if (to_a_break)
                return o;
        }
        if (d.kind == ADDRESS_ONLY) {
            if (o.breaks == 0 && nothing_after(dump, i, w, to, &o))
                o.verdict = HOLDS;
            return o;
        }
        // The last line of bytes, whether an end address follows or not.
        // In a run of one shape the next line is of this one's kind, and in
        // a run of two its mark tells which.
        size_t next = i + 1;
        LineKind next_kind = d.kind;
        if (next < w.end && w.mode == TWO_SHAPES) {
            next_kind = kind_in_two(dump, w, next);
        } else if (next >= w.end || w.mode == LOOSE) {
            DumpWalk ahead = w;
            while (next < to && (next_kind = dump_line_near(dump, next, &ahead).kind) == BLANK)
                ++next;
        }
        const int last = next >= to || next_kind == ADDRESS_ONLY;
        const size_t start = bytes->size;
        int got = !has_text && !reversed && !last && p.line_width != 0
                      ? spaced_line_bytes(dump, d, p.line_width, bytes)
                      : 0;
        if (got == 0)
            got = line_bytes(dump, d, p.line_width, last, has_text, reversed, bytes, o.why, sizeof o.why);
        if (got <= 0) {
            o.verdict = got < 0 ? NO_MEMORY : REFUSED;
            return o;
        }
        const size_t n = bytes->size - start;
        if (p.line_width == 0) {
            p.line_width = n;
        } else if (!last && n != p.line_width) {
            snprintf(o.why, sizeof o.why, "line %zu: holds %zu bytes where the lines before hold %zu",
                     static_cast<size_t>(d.number), n, p.line_width);
            return o;
        }
        p.previous_start = start;
        p.previous_count = n;
        p.expected = address + n;
    }
    if (p.after_star && o.breaks == 0) {
        snprintf(o.why, sizeof o.why, "the dump ends in a * line with no address after it");
        return o;
    }
    if (o.breaks == 0)
        o.verdict = HOLDS;
    return o;
}

}  // namespace

Verdict read_in_bases(const Dump &dump, size_t from, size_t to, int has_text, int reversed,
                      Bytes *held, size_t *filled, size_t *stars, char *why, size_t room)
{
    const unsigned bases[] = {16, 10, 8};
    const size_t BASES = sizeof bases / sizeof bases[0];
    int holds = 0;
    // Each base is read to its first break: one that breaks cannot hold,
    // and only where none holds are its breaks counted, read again to the
    // end, so that the refusal names the likeliest.
    Outcome outcomes[BASES];
    int broke[BASES] = {0, 0, 0};
    for (int counting = 0; counting <= 1; ++counting) {
        size_t at = 0;
        for (const unsigned base : bases) {
            const size_t b = at++;
            if ((dump.hexadecimal && base != 16) || (counting && !broke[b]))
                continue;
            Bytes bytes{nullptr, 0, 0};
            size_t base_filled = 0, base_stars = 0;
            const Outcome o = read_in_base(dump, from, to, base, has_text, reversed, !counting, &bytes,
                                           &base_filled, &base_stars);
            if (o.verdict == NO_MEMORY) {
                bytes_free(&bytes);
                return NO_MEMORY;
            }
            if (o.verdict == HOLDS) {
                if (holds && !bytes_equal(*held, bytes)) {
                    snprintf(why, room,
                             "its addresses read in two bases give two sets of bytes: make the dump "
                             "with -v, which writes every line, or with hexadecimal addresses");
                    bytes_free(&bytes);
                    return REFUSED;
                }
                if (!holds) {
                    *held = bytes;
                    bytes = Bytes{nullptr, 0, 0};
                    *filled = base_filled;
                    *stars = base_stars;
                }
                holds = 1;
            }
            // Read to a first break, it stopped there.
            broke[b] = o.breaks == 1;
            outcomes[b] = o;
            bytes_free(&bytes);
        }
        if (holds)
            return HOLDS;
    }
    Outcome best{REFUSED, static_cast<size_t>(-1), ""};
    size_t at = 0;
    for (const unsigned base : bases) {
        const Outcome &o = outcomes[at++];
        if (dump.hexadecimal && base != 16)
            continue;
        if (o.breaks < best.breaks || (o.breaks == best.breaks && best.why[0] == '\0'))
            best = o;
    }
    snprintf(why, room, "%s", best.why);
    return REFUSED;
}
