// Dumps with an address column, whatever tool made them: xxd, hexdump -C,
// od -tx1, Format-Hex, certutil, tcpdump -x, Wireshark, gdb's x/xb, a hex
// editor's export. A line is an address, the bytes (alone or in groups of
// 2, 4 or 8 digits in file order) and perhaps a text column. The proof:
// every line's address is the one before plus its byte count, in one base
// (hex, decimal or octal); every line but the last holds as many bytes as
// the first; where a text column stands, each printable character in it is
// its byte. A * line stands for repeats of the line before, up to the next
// address. Groups of several bytes with no text column are words whose byte
// order the text does not hold, and are refused. Here the layout is told
// and the readings weighed; dumpread.hpp names the parts that read.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dumplines.hpp"
#include "dumpread.hpp"
#include "prepare.hpp"
#include "textcolumn.hpp"

namespace {

// One more reading of the whole dump, beside the one taken: its bytes, what
// it filled, and why it failed.
struct Attempt {
    Verdict verdict;
    Bytes bytes;
    size_t filled, stars;
    char why[300];
};

Attempt attempt(const Dump &dump, size_t from, size_t to, int has_text, int reversed)
{
    Attempt a{REFUSED, {nullptr, 0, 0}, 0, 0, ""};
    a.verdict = read_in_bases(dump, from, to, has_text, reversed, &a.bytes, &a.filled, &a.stars,
                              a.why, sizeof a.why);
    return a;
}

const char BYTES_INSTEAD[] = "Make a dump of bytes instead: xxd -g 1, hexdump -C or od -An -tx1";

// The layout, from the first line of data: the widths of its address and
// groups, whether they stand behind 0x, and the tool, where the layout
// tells it, and so its way with the text column. 0 with `why` when it is
// no dump's layout.
int tell_layout(Dump *dump, size_t from, char *why, size_t room)
{
    const DumpLine first = dump_line(*dump, from);
    const Token address = line_address(*dump, first);
    dump->address_digits = address.length;
    const char *c = groups_start(*dump, first);
    const Token g = next_group(&c, groups_end(*dump, first));
    dump->group_prefix = g.length > 2 && g.text[0] == '0' && (g.text[1] == 'x' || g.text[1] == 'X');
    dump->group_digits = dump->group_prefix ? g.length - 2 : g.length;
    // A group as wide as the address, with nothing to set the address
    // apart, is as likely bare hex: no dump.
    const int colon = address_colon(*dump, first);
    const int prefixed = address_prefixed(*dump, first);
    const int apart = colon || prefixed || dump->group_digits != dump->address_digits;
    if (!apart || dump->group_digits % 2 != 0) {
        snprintf(why, room,
                 !apart ? "line %zu: its address is as wide as its groups, with no colon or 0x to "
                          "set it apart"
                        : "line %zu: groups of digits that are no whole bytes of a dump",
                 static_cast<size_t>(first.number));
        return 0;
    }
    // xxd's address ends in a colon, tcpdump's stands behind 0x as well,
    // Format-Hex 7's has 16 digits.
    dump->text_rule = colon && !prefixed                                    ? &XXD_TEXT
                      : colon && prefixed                                   ? &TCPDUMP_TEXT
                      : !colon && !prefixed && dump->address_digits == 16 ? &FORMAT_HEX_TEXT
                                                                            : nullptr;
    // Addresses behind 0x are hex by their notation, and xxd's and hexdump
    // -C's always: where a dump of repeats cannot tell its base by its
    // addresses, its layout does.
    const char *end = line_end(*dump, first);
    const Line shown = trimmed(line_of(address.text, static_cast<size_t>(end - address.text), 0));
    const int bars = shown.length > 0 && shown.text[shown.length - 1] == '|';
    dump->hexadecimal = prefixed || colon || bars;
    return 1;
}

// Every line between the first of data and the last belongs to the dump,
// and where some stand behind a log's time stamp, all do. 0 with `why`
// naming the first that does not.
int all_of_the_dump(const Dump &dump, size_t from, size_t to, char *why, size_t room)
{
    // Without time stamps only a line's kind counts, and a line of no dump
    // stands only in a run that starts with one.
    for (size_t r = run_of(dump, from); dump.stamped == 0 && r < dump.run_count && dump.runs[r].from < to; ++r) {
        if (dump.runs[r].first.kind == OTHER) {
            const size_t i = dump.runs[r].from > from ? dump.runs[r].from : from;
            snprintf(why, room, "line %zu: not a line of the dump that begins on line %zu",
                     static_cast<size_t>(dump_line(dump, i).number),
                     static_cast<size_t>(dump_line(dump, from).number));
            return 0;
        }
    }
    if (dump.stamped == 0)
        return 1;
    DumpWalk w = walk_from(dump, from);
    for (size_t i = from; i < to; ++i) {
        const DumpLine &d = dump_line_near(dump, i, &w);
        if (d.kind == OTHER || (d.kind != BLANK && dump.stamped > 0 && !line_stamped(dump, d))) {
            snprintf(why, room, "line %zu: not a line of the dump that begins on line %zu%s",
                     static_cast<size_t>(d.number), static_cast<size_t>(dump_line(dump, from).number),
                     d.kind == OTHER ? "" : ": it has no log time stamp as the others");
            return 0;
        }
    }
    return 1;
}

// A text column: any line with more than its groups.
int any_text(const Dump &dump, size_t from, size_t to)
{
    DumpWalk w = walk_from(dump, from);
    for (size_t i = from; i < to; ++i) {
        const DumpLine &d = dump_line_near(dump, i, &w);
        if (d.kind != DATA)
            continue;
        const char *after = groups_end(dump, d);
        if (trimmed(line_of(after, static_cast<size_t>(line_end(dump, d) - after), 0)).length > 0)
            return 1;
    }
    return 0;
}

// What reading the dump gave: its bytes and how they were found.
struct Found {
    Verdict verdict;
    int has_text;
    Bytes held;
    size_t filled, stars;
};

void take(Found *found, Attempt *a)
{
    bytes_free(&found->held);
    found->verdict = a->verdict;
    found->held = a->bytes;
    a->bytes = Bytes{nullptr, 0, 0};
    found->filled = a->filled;
    found->stars = a->stars;
}

// Where every line ends in a run of hex letters, that run may be its text
// column too (cafe, A): both are tried. Groups of words with no text
// column are no reading at all; else two readings that give other bytes
// are refused.
void try_with_text(const Dump &dump, size_t from, size_t to, Found *found, char *why, size_t room)
{
    Attempt with_text = attempt(dump, from, to, 1, 0);
    const Verdict v = with_text.verdict;
    if (v == NO_MEMORY) {
        found->verdict = NO_MEMORY;
    } else if (v == HOLDS && found->verdict == HOLDS && dump.group_digits == 2 &&
               !bytes_equal(found->held, with_text.bytes)) {
        snprintf(why, room,
                 "line %zu: its last run of digits may be bytes or its text column, which give "
                 "other bytes. Make the dump with xxd -p instead",
                 static_cast<size_t>(dump_line(dump, from).number));
        found->verdict = REFUSED;
    } else if (v == HOLDS && (found->verdict == REFUSED || dump.group_digits > 2)) {
        take(found, &with_text);
        found->has_text = 1;
    }
    bytes_free(&with_text.bytes);
}

// Groups of several bytes: the text column must show their order. Read as
// words of the other byte order, whose text column shows the bytes in file
// order, they are xxd -e's.
void judge_words(const Dump &dump, size_t from, size_t to, Found *found, char *why, size_t room)
{
    const size_t line = dump_line(dump, from).number, digits = dump.group_digits;
    Attempt words = attempt(dump, from, to, 1, 1);
    const Verdict as_words = words.verdict;
    if (as_words == NO_MEMORY) {
        found->verdict = NO_MEMORY;
    } else if (as_words == HOLDS && (found->verdict == REFUSED || !found->has_text)) {
        snprintf(why, room,
                 "line %zu: groups of %zu digits that are little-endian words, as xxd -e writes "
                 "them: their text column shows the bytes in another order. %s",
                 line, digits, BYTES_INSTEAD);
        found->verdict = REFUSED;
    } else if (!found->has_text && one_line_unmarked(dump, from, to)) {
        // Nothing shows its first run to be an address: no line after it
        // to follow, no colon, no 0x. Python's bytes.hex(' ', 2) writes
        // such a line.
        snprintf(why, room,
                 "line %zu: one line of runs of digits, whose first nothing shows to be an address",
                 line);
        found->verdict = DOES_NOT_APPLY;
    } else if (!found->has_text) {
        snprintf(why, room,
                 "line %zu: groups of %zu digits with no text column: a dump of %zu-byte words, "
                 "whose byte order the text does not hold. %s",
                 line, digits, digits / 2, BYTES_INSTEAD);
        found->verdict = REFUSED;
    } else if (as_words == HOLDS && found->verdict == HOLDS &&
               !bytes_equal(words.bytes, found->held)) {
        snprintf(why, room,
                 "line %zu: groups of %zu digits whose text column does not tell their byte order: "
                 "read as bytes in file order and as little-endian words (xxd -e) they give other "
                 "bytes. %s",
                 line, digits, BYTES_INSTEAD);
        found->verdict = REFUSED;
    }
    bytes_free(&words.bytes);
}

// The dump's data lines read, every way that may give other bytes.
void read_data(const Dump &dump, size_t from, size_t to, Found *found, char *why, size_t room)
{
    found->has_text = any_text(dump, from, to);
    if (dump.group_prefix && dump.group_digits > 2) {
        // gdb's x/xh, x/xw and x/xg: words in the byte order of the
        // program's machine, which the text does not say.
        snprintf(why, room,
                 "line %zu: groups of %zu digits behind 0x, as gdb shows words of %zu bytes, whose "
                 "byte order the text does not hold. Dump bytes instead: gdb's x/Nxb",
                 static_cast<size_t>(dump_line(dump, from).number), dump.group_digits,
                 dump.group_digits / 2);
        found->verdict = REFUSED;
        return;
    }
    found->verdict = read_in_bases(dump, from, to, found->has_text, 0, &found->held, &found->filled,
                                   &found->stars, why, room);
    if (found->verdict != NO_MEMORY && !found->has_text)
        try_with_text(dump, from, to, found, why, room);
    if (found->verdict != NO_MEMORY && dump.group_digits > 2 &&
        (found->has_text || !address_prefixed(dump, dump_line(dump, from))))
        judge_words(dump, from, to, found, why, room);
}

// The reading taken, and the report of where it started, what the * lines
// filled and what was left out.
void report(const Dump &dump, size_t from, size_t left_out, Found *found, Reading *reading)
{
    bytes_free(&reading->bytes);
    reading->bytes = found->held;
    found->held = Bytes{nullptr, 0, 0};
    reading->filled = found->filled;
    const Token start = line_address(dump, dump_line(dump, from));
    const size_t stars = found->stars;
    const int past_zero = start.length > 0 && strspn(start.text, "0") < start.length;
    const int said = past_zero ? snprintf(reading->detail, sizeof reading->detail,
                                          "the dump starts at address %.*s%s",
                                          static_cast<int>(start.length), start.text,
                                          stars > 0 ? "; " : "")
                               : 0;
    if (stars > 0 && said >= 0 && static_cast<size_t>(said) < sizeof reading->detail)
        snprintf(reading->detail + said, sizeof reading->detail - static_cast<size_t>(said),
                 "filled %zu bytes from %zu line%s of *", found->filled, stars, stars == 1 ? "" : "s");
    reading->left_out = left_out;
    const int has_text = found->has_text, stamps = dump.stamped > 0;
    reading->left_out_why = has_text && stamps ? "a header, and the time stamp and text column of every line"
                            : has_text         ? "a header, and the text column of every line"
                            : stamps           ? "a header, and the time stamp of every line"
                                               : "a header";
    reading->kind = has_text ? "a dump with addresses and a text column" : "a dump with addresses";
}

const char NO_DUMP_LINE[] = "no line is an address and bytes";

}  // namespace

Verdict read_address_dump(const Text *text, const Choice *choice, Reading *reading, char *why,
                          size_t room)
{
    // A blank sets every dump's bytes apart from its address, and a time
    // stamp opens with '['. With neither anywhere, two lines are no dump,
    // nor one of nothing, its end address alone: said without a scan.
    Line line;
    if (!text_holds_any(text, " \t[") && first_line(text, &line) && next_line(text, &line)) {
        snprintf(why, room, "%s", NO_DUMP_LINE);
        return DOES_NOT_APPLY;
    }
    Dump dump{};
    dump.partial = choice->partial;
    if (!scan_lines(text, &dump)) {
        dump_free(&dump);
        return NO_MEMORY;
    }
    // The data begin at the first line of an address and bytes; what
    // stands before is a header, and lines of no address after the end, a
    // trailer. Between them every line belongs to the dump.
    const size_t from = 0;
    size_t to = dump.count;
    // Such lines are runs of their own, of one kind.
    for (size_t r = dump.count > 0 ? run_of(dump, to - 1) : 0; to > from; to = dump.runs[r--].from) {
        const LineKind kind = dump.runs[r].first.kind;
        if (kind != BLANK && kind != OTHER)
            break;
    }
    Verdict verdict = DOES_NOT_APPLY;
    if (dump.count == 0) {
        snprintf(why, room, "%s", NO_DUMP_LINE);
        if (dump.empty) {
            reading->kind = "a dump of no bytes, its end address alone";
            verdict = HOLDS;
        }
    } else if (tell_layout(&dump, from, why, room)) {
        size_t left_out = dump.header;
        DumpWalk w = walk_from(dump, to < dump.count ? to : 0);
        for (size_t i = to; i < dump.count; ++i)
            left_out += dump_line_near(dump, i, &w).kind != BLANK;
        Found found{REFUSED, 0, {nullptr, 0, 0}, 0, 0};
        if (!all_of_the_dump(dump, from, to, why, room))
            verdict = REFUSED;
        else
            read_data(dump, from, to, &found, why, room);
        if (verdict != REFUSED)
            verdict = found.verdict;
        if (verdict == HOLDS)
            report(dump, from, left_out, &found, reading);
        bytes_free(&found.held);
    }
    dump_free(&dump);
    return verdict;
}
