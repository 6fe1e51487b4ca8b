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

#include "prepare.hpp"

namespace {

// The most that * lines may fill in, in all.
const unsigned long long MAX_FILLED = 64ull << 20;

struct Token {
    const char *text;
    size_t length;
};

enum LineKind { BLANK, OTHER, STAR, ADDRESS_ONLY, DATA };

struct DumpLine {
    LineKind kind;
    size_t number;
    Token address;    // its digits, without 0x or a colon
    size_t first;     // its first group in the token list
    size_t groups;    // group-like tokens after the address, in a row
    const char *end;  // the end of the line
};

struct Dump {
    DumpLine *lines;
    size_t count;
    Token *tokens;
    size_t token_count, token_room;
    size_t address_digits;
    size_t group_digits;
    int group_prefix;   // groups as 0x.. (gdb)
};

int is_hex_run(const char *s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (hex_value(s[i]) < 0)
            return 0;
    return n > 0;
}

// The address at the start of a line: [0x]digits[:], at least four digits,
// perhaps followed by a gdb symbol, "<main+4>:". Moves *c past it.
int parse_address(const char **c, const char *end, Token *address)
{
    const char *p = *c;
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    const char *digits = p;
    while (p < end && hex_value(*p) >= 0)
        ++p;
    if (p - digits < 4)
        return 0;
    *address = Token{digits, static_cast<size_t>(p - digits)};
    if (p < end && *p == ':')
        ++p;
    else if (p < end && !is_blank(*p))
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

// Whether a line's address stands behind 0x, as gdb's and tcpdump's do.
int address_prefixed(const DumpLine &line, const Text *text)
{
    return line.address.text >= text->data + 2 &&
           (line.address.text[-1] == 'x' || line.address.text[-1] == 'X') && line.address.text[-2] == '0';
}

int push_token(Dump *dump, Token token)
{
    if (dump->token_count == dump->token_room) {
        const size_t room = dump->token_room == 0 ? 1024 : dump->token_room * 2;
        Token *grown = static_cast<Token *>(realloc(dump->tokens, room * sizeof(Token)));
        if (grown == nullptr)
            return 0;
        dump->tokens = grown;
        dump->token_room = room;
    }
    dump->tokens[dump->token_count++] = token;
    return 1;
}

// Splits each line into its address and the group-like tokens after it.
int scan_lines(const Text *text, Dump *dump)
{
    dump->lines = static_cast<DumpLine *>(malloc((text->count + 1) * sizeof(DumpLine)));
    if (dump->lines == nullptr)
        return 0;
    for (size_t i = 0; i < text->count; ++i) {
        const Line raw = text->lines[i];
        const Line line = trimmed(raw);
        DumpLine &d = dump->lines[dump->count++];
        d = DumpLine{OTHER, raw.number, {nullptr, 0}, dump->token_count, 0, raw.text + raw.length};
        if (line.length == 0) {
            d.kind = BLANK;
            continue;
        }
        if (line.length == 1 && line.text[0] == '*') {
            d.kind = STAR;
            continue;
        }
        const char *c = line.text;
        const char *end = raw.text + raw.length;
        if (!parse_address(&c, end, &d.address))
            continue;
        // Tokens of hex digits, each perhaps behind 0x, while they come.
        for (;;) {
            while (c < end && is_blank(*c))
                ++c;
            const char *start = c;
            while (c < end && !is_blank(*c))
                ++c;
            if (c == start)
                break;
            Token t{start, static_cast<size_t>(c - start)};
            if (t.length > 2 && t.text[0] == '0' && (t.text[1] == 'x' || t.text[1] == 'X') &&
                is_hex_run(t.text + 2, t.length - 2)) {
                // kept with its 0x: the group style says whether it is one
            } else if (!is_hex_run(t.text, t.length)) {
                break;
            }
            if (!push_token(dump, t))
                return 0;
            ++d.groups;
        }
        d.kind = d.groups > 0 ? DATA : ADDRESS_ONLY;
        // A line that is only an address is the end of a dump, if anything.
        if (d.kind == ADDRESS_ONLY && c != trimmed(raw).text + trimmed(raw).length)
            d.kind = OTHER;
    }
    return 1;
}

int parse_in_base(Token t, unsigned base, unsigned long long *value)
{
    unsigned long long v = 0;
    for (size_t i = 0; i < t.length; ++i) {
        const int d = hex_value(t.text[i]);
        if (d < 0 || static_cast<unsigned>(d) >= base || v > (~0ull - static_cast<unsigned>(d)) / base)
            return 0;
        v = v * base + static_cast<unsigned>(d);
    }
    *value = v;
    return 1;
}

// The next UTF-8 character of a text column, or one byte of a single-byte
// page; 0 at the end.
unsigned long next_character(const char **c, const char *end, int single_byte)
{
    if (*c >= end)
        return 0;
    const unsigned char lead = static_cast<unsigned char>(**c);
    size_t more = single_byte || lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    unsigned long point = more == 0 ? lead : lead & (0x3F >> more);
    ++*c;
    while (more-- > 0 && *c < end)
        point = point << 6 | (static_cast<unsigned char>(*(*c)++) & 0x3F);
    return point;
}

// Whether a text column shows these bytes: every printable byte as itself
// (a space perhaps as a dot), every other one as something that is no
// other printable character.
int text_agrees(const char *text, const char *end, const unsigned char *bytes, size_t count,
                int single_byte)
{
    const char *c = text;
    for (size_t i = 0; i < count; ++i) {
        if (c >= end)
            return 0;
        const unsigned long ch = next_character(&c, end, single_byte);
        const unsigned b = bytes[i];
        if (b >= 0x20 && b < 0x7F) {
            // tcpdump -X shows a space as a dot.
            if (ch != b && !(b == ' ' && ch == '.'))
                return 0;
        } else if (ch >= 0x20 && ch < 0x7F && ch != '.' && ch != '?') {
            return 0;
        }
    }
    return c == end;
}

// The same for a text column with a space after its eighth character.
int text_agrees_in_halves(const char *text, const char *end, const unsigned char *bytes,
                          size_t count, int single_byte)
{
    const char *c = text;
    for (int k = 0; k < 8; ++k)
        if (next_character(&c, end, single_byte) == 0 && c >= end)
            return 0;
    if (c >= end || *c != ' ')
        return 0;
    return text_agrees(text, c, bytes, 8, single_byte) &&
           text_agrees(c + 1, end, bytes + 8, count - 8, single_byte);
}

// The text column of a line: between the bars of hexdump -C or the angle
// brackets of od -tx1z when `bracketed`, else the last `count` characters,
// after blanks. Null where there is none of that shape.
const char *text_column(const char *from, const char *end, size_t count, int single_byte,
                        int bracketed, const char **text_end)
{
    if (bracketed) {
        const char *bar = from;
        while (bar < end && is_blank(*bar))
            ++bar;
        if (bar < end && end - bar >= 2 &&
            ((*bar == '|' && end[-1] == '|') || (*bar == '>' && end[-1] == '<'))) {
            *text_end = end - 1;
            return bar + 1;
        }
        return nullptr;
    }
    // Characters counted from the end: the column may begin with a space.
    const char *start = end;
    size_t characters = 0;
    while (start > from && characters < count) {
        --start;
        if (single_byte || (static_cast<unsigned char>(*start) & 0xC0) != 0x80)
            ++characters;
    }
    for (const char *c = from; c < start; ++c)
        if (!is_blank(*c))
            return nullptr;
    *text_end = end;
    return start;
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
        Token t = dump.tokens[first + g];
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
            if (address != 0 && !dump.group_prefix) {
                snprintf(o.why, sizeof o.why,
                         "line %zu: the dump starts at address %.*s, not at 0: lines are missing",
                         d.number, static_cast<int>(d.address.length), d.address.text);
                return o;
            }
            first = 0;
        }
        if (after_star) {
            // Repeats of the line before, up to this address.
            if (address < expected || previous_count == 0 ||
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
                         "line %zu: the * before it would stand for more than 64 MiB", d.number);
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
        size_t parsed = 0;  // the groups whose bytes the buffer holds
        for (size_t k = most; k >= least; --k) {
            bytes->size = start;
            const int got = group_bytes(dump, d.first, k, reversed, bytes);
            parsed = got > 0 ? k : 0;
            if (got < 0) {
                o.verdict = NO_MEMORY;
                return o;
            }
            if (got == 0)
                continue;
            const size_t n = bytes->size - start;
            if (line_width != 0 && n > line_width)
                continue;
            // What follows the groups: the text column, or nothing.
            const Token &g = dump.tokens[d.first + k - 1];
            const char *after = g.text + g.length;
            int fits = 0;
            // A plain column may begin and end with a bar or a bracket of
            // its own: both shapes are tried.
            for (int bracketed = 1; has_text && bracketed >= 0 && !fits; --bracketed) {
                const char *text_end = nullptr;
                const char *column =
                    text_column(after, d.end, n, text->single_byte, bracketed, &text_end);
                fits = column != nullptr &&
                       text_agrees(column, text_end, bytes->data + start, n, text->single_byte);
                // Wireshark shows a full line's text in two halves of eight,
                // a space between them.
                if (!fits && !bracketed && n > 8 &&
                    (column = text_column(after, d.end, n + 1, text->single_byte, 0, &text_end)) !=
                        nullptr &&
                    text_agrees_in_halves(column, text_end, bytes->data + start, n, text->single_byte))
                    fits = 1;
            }
            if (!has_text) {
                fits = trimmed(Line{after, static_cast<size_t>(d.end - after), 0}).length == 0;
            }
            if (!fits)
                continue;
            ++fits_found;
            k_found = k;
            if (n == line_width)
                ++fits_full, k_full = k;
        }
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

}  // namespace

Verdict read_address_dump(const Text *text, const Choice *, Reading *reading, char *why,
                          size_t room)
{
    Dump dump{};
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
    if (from < dump.count) {
        const DumpLine &first = dump.lines[from];
        dump.address_digits = first.address.length;
        const Token g = dump.tokens[first.first];
        dump.group_prefix = g.length > 2 && g.text[0] == '0' && (g.text[1] == 'x' || g.text[1] == 'X');
        dump.group_digits = dump.group_prefix ? g.length - 2 : g.length;
        // A group as wide as the address, with nothing to set the address
        // apart, is as likely bare hex: no dump.
        int apart = 0;
        const char *after_address = first.address.text + first.address.length;
        apart = (after_address < first.end && *after_address == ':') ||
                address_prefixed(first, text) || dump.group_digits != dump.address_digits;
        if (!apart || dump.group_digits % 2 != 0 || dump.group_digits > 16)
            from = dump.count;
    }
    if (from < dump.count) {
        size_t left_out = 0;
        for (size_t i = 0; i < dump.count; ++i)
            left_out += (i < from || i >= to) && dump.lines[i].kind != BLANK;
        for (size_t i = from; i < to; ++i)
            if (dump.lines[i].kind == OTHER) {
                snprintf(why, room, "line %zu: not a line of the dump that begins on line %zu",
                         dump.lines[i].number, dump.lines[from].number);
                verdict = REFUSED;
                break;
            }
        // A text column: any line before the last with more than its bytes.
        int has_text = 0;
        for (size_t i = from; i < to && verdict != REFUSED; ++i) {
            const DumpLine &d = dump.lines[i];
            if (d.kind != DATA)
                continue;
            const char *after = dump.tokens[d.first + d.groups - 1].text +
                                dump.tokens[d.first + d.groups - 1].length;
            if (trimmed(Line{after, static_cast<size_t>(d.end - after), 0}).length > 0)
                has_text = 1;
        }
        if (verdict != REFUSED && dump.group_digits > 2 && !has_text &&
            !address_prefixed(dump.lines[from], text)) {
            snprintf(why, room,
                     "line %zu: groups of %zu digits with no text column: a dump of %zu-byte words, "
                     "whose byte order the text does not hold. Make a dump of bytes instead: "
                     "xxd, hexdump -C or od -An -tx1",
                     dump.lines[from].number, dump.group_digits, dump.group_digits / 2);
            verdict = REFUSED;
        }
        if (verdict != REFUSED) {
            // Each base the addresses may be in; every one that holds must
            // give the same bytes.
            const unsigned bases[] = {16, 10, 8};
            Bytes held{nullptr, 0, 0};
            int holds = 0;
            Outcome best{REFUSED, static_cast<size_t>(-1), ""};
            for (unsigned base : bases) {
                Bytes bytes{nullptr, 0, 0};
                size_t filled = 0, stars = 0;
                Outcome o = read_in_base(text, dump, from, to, base, has_text, 0, &bytes, &filled,
                                         &stars);
                if (o.verdict == NO_MEMORY) {
                    bytes_free(&bytes);
                    verdict = NO_MEMORY;
                    break;
                }
                if (o.verdict == HOLDS) {
                    if (holds && (held.size != bytes.size || memcmp(held.data, bytes.data, held.size) != 0)) {
                        snprintf(why, room, "its addresses read in two bases give two sets of bytes");
                        bytes_free(&bytes);
                        verdict = REFUSED;
                        break;
                    }
                    if (!holds) {
                        held = bytes;
                        bytes = Bytes{nullptr, 0, 0};
                        reading->filled = filled;
                        if (stars > 0)
                            snprintf(reading->detail, sizeof reading->detail,
                                     "filled %zu bytes from %zu line%s of *", filled, stars,
                                     stars == 1 ? "" : "s");
                    }
                    holds = 1;
                } else if (o.breaks < best.breaks || (o.breaks == best.breaks && best.why[0] == '\0')) {
                    best = o;
                }
                bytes_free(&bytes);
            }
            if (verdict != REFUSED && verdict != NO_MEMORY) {
                if (holds) {
                    bytes_free(&reading->bytes);
                    reading->bytes = held;
                    held = Bytes{nullptr, 0, 0};
                    reading->left_out = left_out;
                    reading->left_out_why = has_text ? "a header, and the text column of every line"
                                                     : "a header";
                    if (left_out == 0 && has_text)
                        reading->left_out_why = "";
                    reading->kind = has_text ? "a dump with addresses and a text column"
                                             : "a dump with addresses";
                    verdict = HOLDS;
                } else {
                    snprintf(why, room, "%s", best.why);
                    verdict = REFUSED;
                    // Words in the other byte order, whose text column shows
                    // the bytes in file order: xxd -e.
                    Bytes words{nullptr, 0, 0};
                    size_t filled = 0, stars = 0;
                    if (dump.group_digits > 2 && has_text &&
                        read_in_base(text, dump, from, to, 16, has_text, 1, &words, &filled, &stars)
                                .verdict == HOLDS)
                        snprintf(why, room,
                                 "line %zu: groups of %zu digits that are little-endian words, as xxd -e "
                                 "writes them: their text column shows the bytes in another order. Make "
                                 "a dump of bytes instead: xxd, hexdump -C or od -An -tx1",
                                 dump.lines[from].number, dump.group_digits);
                    bytes_free(&words);
                }
            }
            bytes_free(&held);
        }
    }
    free(dump.lines);
    free(dump.tokens);
    return verdict;
}
