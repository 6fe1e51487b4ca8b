// Dumps with an address column, whatever tool made them: xxd, hexdump -C,
// od -tx1, Format-Hex, certutil, tcpdump -x, Wireshark, gdb's x/xb, a hex
// editor's export. A line is an address, the bytes (alone or in groups of
// 2, 4 or 8 digits in file order) and perhaps a text column. The proof:
// every line's address is the one before plus its byte count, in one base
// (hex, decimal or octal); every line but the last holds as many bytes as
// the first; where a text column stands, each printable character in it is
// its byte. A * line stands for repeats of the line before, up to the next
// address. Groups of several bytes with no text column are words whose byte
// order the text does not hold, and are refused.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dumplines.hpp"
#include "limits.hpp"
#include "prepare.hpp"
#include "textcolumn.hpp"

namespace {

int parse_in_base(Token t, unsigned base, unsigned long long *value)
{
    return number_in_base(t.text, t.length, base, value);
}

struct Outcome {
    Verdict verdict;
    size_t breaks;  // lines whose address does not follow: the likeliest base has fewest
    char why[300];
};

// The bytes of k groups from token `first`: all of the dump's width but
// perhaps the last, which may be shorter on the last line. 0 if they are not.
int group_bytes(const Dump &dump, size_t first, size_t k, int reversed, Bytes *out)
{
    // Room for the whole line at once; the groups then go straight in.
    if (!bytes_reserve(out, k * (dump.group_digits / 2)))
        return -1;
    for (size_t g = 0; g < k; ++g) {
        Token t = token_at(dump, first + g);
        const int prefixed = t.length > 2 && t.text[0] == '0' && (t.text[1] == 'x' || t.text[1] == 'X');
        if (prefixed != dump.group_prefix)
            return 0;
        if (prefixed)
            t.text += 2, t.length -= 2;
        // Only a line's last group may be short, where the line's width is
        // no multiple of the group's (xxd -c 7 -g 3).
        const int final = g + 1 == k;
        if (t.length % 2 != 0 || t.length > dump.group_digits ||
            (t.length != dump.group_digits && !final))
            return 0;
        const size_t at = out->size;
        unsigned char *to = out->data + at;
        for (size_t d = 0; d < t.length; d += 2)
            *to++ = static_cast<unsigned char>(hex_value(t.text[d]) << 4 | hex_value(t.text[d + 1]));
        out->size = static_cast<size_t>(to - out->data);
        // Read as words of the other byte order, to tell xxd -e apart.
        for (size_t a = at, b = out->size; reversed && a + 1 < b; ++a, --b) {
            const unsigned char keep = out->data[a];
            out->data[a] = out->data[b - 1];
            out->data[b - 1] = keep;
        }
    }
    return 1;
}

// The characters from `from` to `end`: UTF-8 ones, or bytes of a page.
size_t count_characters(const char *from, const char *end, int single_byte)
{
    size_t n = 0;
    for (const char *c = from; c < end; ++c)
        n += single_byte || (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
    return n;
}

// Whether what follows a line's groups, from `after` to `end`, is a text
// column that shows their `n` bytes. A column may begin and end with a bar
// or a bracket of its own, and both shapes are tried; Wireshark shows a full
// line's text in two halves of eight; a blank after the column, which a
// copy may add, is tried away, since the column itself may end in a space.
int column_fits(const Text *text, const Dump &dump, const char *after, const char *end,
                const unsigned char *bytes, size_t n)
{
    const char *trimmed_end = end;
    while (trimmed_end > after && is_blank(trimmed_end[-1]))
        --trimmed_end;
    const char *const ends[] = {end, trimmed_end};
    for (const char *line_end : ends) {
        for (int bracketed = 1; bracketed >= 0; --bracketed) {
            const char *text_end = nullptr;
            const char *column = text_column(after, line_end, n, text->single_byte, bracketed, &text_end);
            if (column != nullptr && text_agrees(bracketed ? &XXD_TEXT : dump.text_rule, column,
                                                 text_end, bytes, n, text->single_byte))
                return 1;
        }
        const char *text_end = nullptr;
        const char *column = n > 8 ? text_column(after, line_end, n + 1, text->single_byte, 0, &text_end)
                                   : nullptr;
        if (column != nullptr &&
            text_agrees_in_halves(dump.text_rule, column, text_end, bytes, n, text->single_byte))
            return 1;
        if (trimmed_end == end)
            break;
    }
    return 0;
}

// One reading of the data lines, addresses in `base`.
Outcome read_in_base(const Text *text, const Dump &dump, size_t from, size_t to, unsigned base,
                     int has_text, int reversed, Bytes *bytes, size_t *filled, size_t *stars)
{
    Outcome o{REFUSED, 0, ""};
    unsigned long long expected = 0;
    size_t line_width = 0;
    size_t previous_start = 0, previous_count = 0;  // of the last data line's bytes
    int after_star = 0;
    int first = 1;
    for (size_t i = from; i < to; ++i) {
        const DumpLine &d = dump.lines[i];
        if (d.kind == BLANK)
            continue;
        if (d.kind == STAR) {
            if (first || after_star) {
                snprintf(o.why, sizeof o.why, "line %zu: a * line with no line before it to repeat",
                         d.number);
                return o;
            }
            after_star = 1;
            ++*stars;
            continue;
        }
        unsigned long long address = 0;
        if (d.address.length != dump.address_digits) {
            snprintf(o.why, sizeof o.why, "line %zu: its address is not like the others", d.number);
            return o;
        }
        if (!parse_in_base(d.address, base, &address)) {
            // No number in this base: the likeliest only where none is.
            snprintf(o.why, sizeof o.why, "line %zu: its address is no number", d.number);
            o.breaks = static_cast<size_t>(-2);
            return o;
        }
        if (first) {
            expected = address;
            if (address != 0 && !dump.group_prefix && !dump.partial) {
                snprintf(o.why, sizeof o.why,
                         "line %zu: the dump starts at address %.*s, not at 0: lines are missing, "
                         "or it is of part of a file, which --partial reads from its first address",
                         d.number, static_cast<int>(d.address.length), d.address.text);
                return o;
            }
            first = 0;
        }
        if (after_star) {
            // Repeats of the line before, up to this address.
            // A * stands for one repeated line at least, or no tool writes it.
            if (address <= expected || previous_count == 0 ||
                (address - expected) % previous_count != 0) {
                snprintf(o.why, sizeof o.why,
                         "line %zu: its address is not a whole number of repeated lines after the *",
                         d.number);
                return o;
            }
            // A * stands for what its dump left out, which a stray address
            // could make any size: past MAX_FILLED it is refused.
            const unsigned long long fill = address - expected;
            if (fill > MAX_FILLED - *filled) {
                snprintf(o.why, sizeof o.why,
                         "line %zu: the * before it would stand for more than %llu MiB", d.number,
                         MAX_FILLED >> 20);
                return o;
            }
            if (!bytes_reserve(bytes, static_cast<size_t>(fill))) {
                o.verdict = NO_MEMORY;
                return o;
            }
            // The line once, then what is filled so far again, doubling.
            unsigned char *to = bytes->data + bytes->size;
            size_t done = 0;
            while (done < fill) {
                const size_t piece = done == 0 ? previous_count
                                               : static_cast<size_t>(fill - done < done ? fill - done : done);
                memcpy(to + done, done == 0 ? bytes->data + previous_start : to, piece);
                done += piece;
            }
            bytes->size += static_cast<size_t>(fill);
            *filled += static_cast<size_t>(fill);
            expected = address;
            after_star = 0;
        }
        // A break is counted and read past, so that the base in which the
        // fewest lines break is the one named.
        if (address != expected) {
            if (o.breaks++ == 0)
                snprintf(o.why, sizeof o.why,
                         "line %zu: address %.*s, where the line before ends at another: a line is "
                         "missing, moved or cut short",
                         d.number, static_cast<int>(d.address.length), d.address.text);
            expected = address;
        }
        if (d.kind == ADDRESS_ONLY && o.breaks == 0) {
            // The end: nothing but blank lines may follow.
            for (size_t j = i + 1; j < to; ++j)
                if (dump.lines[j].kind != BLANK) {
                    snprintf(o.why, sizeof o.why, "line %zu: a line after the end address of line %zu",
                             dump.lines[j].number, d.number);
                    return o;
                }
            o.verdict = HOLDS;
            return o;
        }
        if (d.kind == ADDRESS_ONLY)
            return o;
        // How many bytes this line holds, from the line alone: its groups,
        // and where a text column stands, the count it shows. The next
        // line's address must then follow from it.
        size_t next = i + 1;
        while (next < to && dump.lines[next].kind == BLANK)
            ++next;
        // The last line of bytes, whether an end address follows or not.
        const int last = next == to || dump.lines[next].kind == ADDRESS_ONLY;
        const size_t start = bytes->size;
        size_t k_found = 0, fits_found = 0, k_full = 0, fits_full = 0;
        // A line between others holds as many bytes as the first: only
        // that many groups need trying. The first and the last line are
        // tried every way.
        size_t most = d.groups, least = 1;
        if (line_width != 0 && !last && dump.group_digits >= 2) {
            const size_t each = dump.group_digits / 2;
            most = least = (line_width + each - 1) / each;
            if (most > d.groups)
                most = least = d.groups;
        }
        // With no text column nothing may follow the groups: all of them
        // are the line's, or none.
        if (!has_text)
            least = most;
        // The characters from each run's start to the line's end, so that
        // each count of groups is tried only where its text column can fit.
        // Counted to the end without its blanks, which a copy may add and a
        // column of spaces ends in: they loosen each test, never tighten it.
        size_t *tail = nullptr;
        size_t trailing = 0;
        if (most > least) {
            tail = static_cast<size_t *>(malloc(d.groups * sizeof(size_t)));
            if (tail == nullptr) {
                o.verdict = NO_MEMORY;
                return o;
            }
            const char *to_end = d.end;
            while (to_end > token_at(dump, d.first + d.groups - 1).text && is_blank(to_end[-1]))
                --to_end, ++trailing;
            size_t characters = 0;
            for (size_t t = d.groups; t-- > 0;) {
                characters += count_characters(token_at(dump, d.first + t).text, to_end, text->single_byte);
                tail[t] = characters;
                to_end = token_at(dump, d.first + t).text;
            }
        }
        size_t parsed = 0;  // the groups whose bytes the buffer holds
        for (size_t k = most; k >= least; --k) {
            // A text column of k groups' bytes (its bars, or a space between
            // halves, two more) must fit after group k, and every run after
            // group k stand inside it. The first holds for fewer groups once
            // it holds, the second fails for fewer once it fails: so a long
            // line costs its length, not its square.
            if (tail != nullptr) {
                const size_t each = dump.group_digits / 2;
                const Token g = token_at(dump, d.first + k - 1);
                const size_t after = tail[k - 1] - g.length + trailing;
                if (k < d.groups && tail[k] > k * each + 2)
                    break;
                if (after < (k - 1) * each + 1)
                    continue;
            }
            bytes->size = start;
            const int got = group_bytes(dump, d.first, k, reversed, bytes);
            parsed = got > 0 ? k : 0;
            if (got < 0) {
                free(tail);
                o.verdict = NO_MEMORY;
                return o;
            }
            if (got == 0)
                continue;
            const size_t n = bytes->size - start;
            if (line_width != 0 && n > line_width)
                continue;
            // What follows the groups: the text column, or nothing.
            const Token g = token_at(dump, d.first + k - 1);
            const char *after = g.text + g.length;
            const int fits = has_text ? column_fits(text, dump, after, d.end, bytes->data + start, n)
                                      : trimmed(Line{after, static_cast<size_t>(d.end - after), 0})
                                                .length == 0;
            if (!fits)
                continue;
            ++fits_found;
            k_found = k;
            if (n == line_width)
                ++fits_full, k_full = k;
        }
        free(tail);
        // Two ways to read one line: a full one is the one meant, but for
        // the last line, which may be short.
        if (fits_found > 1 && fits_full == 1 && !last)
            k_found = k_full;
        else if (fits_found > 1) {
            snprintf(o.why, sizeof o.why,
                     "line %zu: its bytes and its text column can be told apart in two ways", d.number);
            return o;
        }
        if (fits_found > 0 && parsed != k_found) {
            bytes->size = start;
            if (group_bytes(dump, d.first, k_found, reversed, bytes) <= 0)
                fits_found = 0;
        }
        if (fits_found == 0) {
            snprintf(o.why, sizeof o.why,
                     has_text ? "line %zu: its text column does not show its bytes, or the line is "
                                "cut short"
                              : "line %zu: not bytes of the dump's width alone",
                     d.number);
            return o;
        }
        const size_t n = bytes->size - start;
        if (line_width == 0)
            line_width = n;
        else if (!last && n != line_width) {
            snprintf(o.why, sizeof o.why, "line %zu: holds %zu bytes where the lines before hold %zu",
                     d.number, n, line_width);
            return o;
        }
        previous_start = start;
        previous_count = n;
        expected = address + n;
    }
    if (after_star && o.breaks == 0) {
        snprintf(o.why, sizeof o.why, "the dump ends in a * line with no address after it");
        return o;
    }
    if (o.breaks == 0)
        o.verdict = HOLDS;
    return o;
}

// The dump read in every base its addresses may be in: every one that
// holds must give the same bytes. HOLDS with them in `held`; REFUSED with
// `why`: the base in which fewest lines break is the one named.
Verdict read_in_bases(const Text *text, const Dump &dump, size_t from, size_t to, int has_text,
                      int reversed, Bytes *held, size_t *filled, size_t *stars, char *why,
                      size_t room)
{
    const unsigned bases[] = {16, 10, 8};
    int holds = 0;
    Outcome best{REFUSED, static_cast<size_t>(-1), ""};
    for (unsigned base : bases) {
        if (dump.hexadecimal && base != 16)
            continue;
        Bytes bytes{nullptr, 0, 0};
        size_t base_filled = 0, base_stars = 0;
        const Outcome o = read_in_base(text, dump, from, to, base, has_text, reversed, &bytes,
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
        } else if (o.breaks < best.breaks || (o.breaks == best.breaks && best.why[0] == '\0')) {
            best = o;
        }
        bytes_free(&bytes);
    }
    if (holds)
        return HOLDS;
    snprintf(why, room, "%s", best.why);
    return REFUSED;
}

// One more reading of the whole dump, beside the one taken: its bytes, what
// it filled, and why it failed.
struct Attempt {
    Verdict verdict;
    Bytes bytes;
    size_t filled, stars;
    char why[300];
};

Attempt attempt(const Text *text, const Dump &dump, size_t from, size_t to, int has_text,
                int reversed)
{
    Attempt a{REFUSED, {nullptr, 0, 0}, 0, 0, ""};
    a.verdict = read_in_bases(text, dump, from, to, has_text, reversed, &a.bytes, &a.filled,
                              &a.stars, a.why, sizeof a.why);
    return a;
}

const char BYTES_INSTEAD[] = "Make a dump of bytes instead: xxd -g 1, hexdump -C or od -An -tx1";

}  // namespace

Verdict read_address_dump(const Text *text, const Choice *choice, Reading *reading, char *why,
                          size_t room)
{
    Dump dump{};
    dump.base = text->data;
    dump.partial = choice->partial;
    if (!scan_lines(text, &dump)) {
        free(dump.lines);
        free(dump.tokens);
        return NO_MEMORY;
    }
    // The data begin at the first line of an address and bytes; what
    // stands before is a header, and lines of no address after the end, a
    // trailer. Between them every line belongs to the dump.
    size_t from = 0;
    while (from < dump.count && dump.lines[from].kind != DATA)
        ++from;
    size_t to = dump.count;
    while (to > from && (dump.lines[to - 1].kind == BLANK || dump.lines[to - 1].kind == OTHER))
        --to;
    Verdict verdict = DOES_NOT_APPLY;
    if (from == dump.count)
        snprintf(why, room, "no line is an address and bytes");
    if (from == dump.count) {
        // A dump of nothing, as od writes one: its end address alone, 0.
        size_t only = dump.count, others = 0;
        for (size_t i = 0; i < dump.count; ++i)
            if (dump.lines[i].kind == ADDRESS_ONLY && only == dump.count)
                only = i;
            else if (dump.lines[i].kind != BLANK)
                ++others;
        unsigned long long address = 1;
        if (only < dump.count && others == 0 && parse_in_base(dump.lines[only].address, 16, &address) &&
            address == 0) {
            reading->kind = "a dump of no bytes, its end address alone";
            verdict = HOLDS;
        }
    }
    if (from < dump.count) {
        const DumpLine &first = dump.lines[from];
        dump.address_digits = first.address.length;
        const Token g = token_at(dump, first.first);
        dump.group_prefix = g.length > 2 && g.text[0] == '0' && (g.text[1] == 'x' || g.text[1] == 'X');
        dump.group_digits = dump.group_prefix ? g.length - 2 : g.length;
        // A group as wide as the address, with nothing to set the address
        // apart, is as likely bare hex: no dump.
        const char *after_address = first.address.text + first.address.length;
        const int colon = after_address < first.end && *after_address == ':';
        const int prefixed = address_prefixed(first, text);
        const int apart = colon || prefixed || dump.group_digits != dump.address_digits;
        if (!apart || dump.group_digits % 2 != 0) {
            snprintf(why, room,
                     !apart ? "line %zu: its address is as wide as its groups, with no colon or 0x "
                              "to set it apart"
                            : "line %zu: groups of digits that are no whole bytes of a dump",
                     first.number);
            from = dump.count;
        }
        // The tool, where its layout tells it, and so its way with the text
        // column: xxd's address ends in a colon, tcpdump's stands behind 0x
        // as well, Format-Hex 7's has 16 digits.
        dump.text_rule = colon && !prefixed   ? &XXD_TEXT
                         : colon && prefixed  ? &TCPDUMP_TEXT
                         : !colon && !prefixed && dump.address_digits == 16 ? &FORMAT_HEX_TEXT
                                                                           : nullptr;
        // Addresses behind 0x are hex by their notation, and xxd's and
        // hexdump -C's always: where a dump of repeats cannot tell its base
        // by its addresses, its layout does.
        const Line shown = trimmed(Line{first.address.text, static_cast<size_t>(first.end - first.address.text), 0});
        const int bars = shown.length > 0 && shown.text[shown.length - 1] == '|';
        dump.hexadecimal = prefixed || colon || bars;
    }
    if (from < dump.count) {
        size_t left_out = 0;
        for (size_t i = 0; i < dump.count; ++i)
            left_out += (i < from || i >= to) && dump.lines[i].kind != BLANK;
        for (size_t i = from; i < to; ++i)
            if (dump.lines[i].kind == OTHER ||
                (dump.lines[i].kind != BLANK && dump.stamped > 0 && !dump.lines[i].stamped)) {
                snprintf(why, room, "line %zu: not a line of the dump that begins on line %zu%s",
                         dump.lines[i].number, dump.lines[from].number,
                         dump.lines[i].kind == OTHER ? "" : ": it has no log time stamp as the others");
                verdict = REFUSED;
                break;
            }
        // A text column: any line with more than its bytes. Where every
        // line ends in a run of hex letters, that run may be its text column
        // too (cafe, A), and both are tried.
        int has_text = 0;
        for (size_t i = from; i < to && verdict != REFUSED; ++i) {
            const DumpLine &d = dump.lines[i];
            if (d.kind != DATA)
                continue;
            const char *after = token_at(dump, d.first + d.groups - 1).text +
                                token_at(dump, d.first + d.groups - 1).length;
            if (trimmed(Line{after, static_cast<size_t>(d.end - after), 0}).length > 0)
                has_text = 1;
        }
        const size_t line = dump.lines[from].number;
        Bytes held{nullptr, 0, 0};
        size_t filled = 0, stars = 0;
        if (verdict != REFUSED && dump.group_prefix && dump.group_digits > 2) {
            // gdb's x/xh, x/xw and x/xg: words in the byte order of the
            // program's machine, which the text does not say.
            snprintf(why, room,
                     "line %zu: groups of %zu digits behind 0x, as gdb shows words of %zu bytes, "
                     "whose byte order the text does not hold. Dump bytes instead: gdb's x/Nxb",
                     line, dump.group_digits, dump.group_digits / 2);
            verdict = REFUSED;
        }
        if (verdict != REFUSED) {
            verdict = read_in_bases(text, dump, from, to, has_text, 0, &held, &filled, &stars, why,
                                    room);
            // Every line's last run is hex letters: a text column as well?
            // Groups of words with no text column are no reading at all;
            // else two readings that give other bytes are refused.
            if (verdict != NO_MEMORY && !has_text) {
                Attempt with_text = attempt(text, dump, from, to, 1, 0);
                const Verdict v = with_text.verdict;
                if (v == NO_MEMORY) {
                    verdict = NO_MEMORY;
                } else if (v == HOLDS && verdict == HOLDS && dump.group_digits == 2 &&
                           !bytes_equal(held, with_text.bytes)) {
                    snprintf(why, room,
                             "line %zu: its last run of digits may be bytes or its text column, "
                             "which give other bytes. Make the dump with xxd -p instead",
                             dump.lines[from].number);
                    verdict = REFUSED;
                } else if (v == HOLDS && (verdict == REFUSED || dump.group_digits > 2)) {
                    verdict = HOLDS;
                    has_text = 1;
                    bytes_free(&held);
                    held = with_text.bytes;
                    with_text.bytes = Bytes{nullptr, 0, 0};
                    filled = with_text.filled;
                    stars = with_text.stars;
                }
                bytes_free(&with_text.bytes);
            }
        }
        // Groups of several bytes: the text column must show their order.
        // Read as words of the other byte order, whose text column shows the
        // bytes in file order, they are xxd -e's.
        if (verdict != NO_MEMORY && dump.group_digits > 2 &&
            (has_text || !address_prefixed(dump.lines[from], text))) {
            Attempt words = attempt(text, dump, from, to, 1, 1);
            const Verdict as_words = words.verdict;
            if (as_words == NO_MEMORY) {
                verdict = NO_MEMORY;
            } else if (as_words == HOLDS && (verdict == REFUSED || !has_text)) {
                snprintf(why, room,
                         "line %zu: groups of %zu digits that are little-endian words, as xxd -e "
                         "writes them: their text column shows the bytes in another order. %s",
                         line, dump.group_digits, BYTES_INSTEAD);
                verdict = REFUSED;
            } else if (!has_text && one_line_unmarked(dump, from, to, text)) {
                // Nothing shows its first run to be an address: no line
                // after it to follow, no colon, no 0x. Python's
                // bytes.hex(' ', 2) writes such a line.
                snprintf(why, room,
                         "line %zu: one line of runs of digits, whose first nothing shows to be an "
                         "address",
                         line);
                verdict = DOES_NOT_APPLY;
            } else if (!has_text) {
                snprintf(why, room,
                         "line %zu: groups of %zu digits with no text column: a dump of %zu-byte "
                         "words, whose byte order the text does not hold. %s",
                         line, dump.group_digits, dump.group_digits / 2, BYTES_INSTEAD);
                verdict = REFUSED;
            } else if (as_words == HOLDS && verdict == HOLDS && !bytes_equal(words.bytes, held)) {
                snprintf(why, room,
                         "line %zu: groups of %zu digits whose text column does not tell their "
                         "byte order: read as bytes in file order and as little-endian words "
                         "(xxd -e) they give other bytes. %s",
                         line, dump.group_digits, BYTES_INSTEAD);
                verdict = REFUSED;
            }
            bytes_free(&words.bytes);
        }
        if (verdict == HOLDS) {
            bytes_free(&reading->bytes);
            reading->bytes = held;
            held = Bytes{nullptr, 0, 0};
            reading->filled = filled;
            const Token &start = dump.lines[from].address;
            const int past_zero = start.length > 0 && strspn(start.text, "0") < start.length;
            const int said = past_zero ? snprintf(reading->detail, sizeof reading->detail,
                                                  "the dump starts at address %.*s%s",
                                                  static_cast<int>(start.length), start.text,
                                                  stars > 0 ? "; " : "")
                                       : 0;
            if (stars > 0 && said >= 0 && static_cast<size_t>(said) < sizeof reading->detail)
                snprintf(reading->detail + said, sizeof reading->detail - static_cast<size_t>(said),
                         "filled %zu bytes from %zu line%s of *", filled, stars, stars == 1 ? "" : "s");
            reading->left_out = left_out;
            const int stamps = dump.stamped > 0;
            reading->left_out_why = has_text && stamps ? "a header, and the time stamp and text column of every line"
                                    : has_text         ? "a header, and the text column of every line"
                                    : stamps           ? "a header, and the time stamp of every line"
                                                       : "a header";
            reading->kind = has_text ? "a dump with addresses and a text column"
                                     : "a dump with addresses";
        }
        bytes_free(&held);
    }
    free(dump.lines);
    free(dump.tokens);
    return verdict;
}
