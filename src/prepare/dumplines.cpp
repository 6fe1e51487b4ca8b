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
    const char *digits = p;
    while (p < end && hex_value(*p) >= 0)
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

int push_token(Dump *dump, Token token)
{
    if (dump->token_count == dump->token_room) {
        const size_t room = dump->token_room == 0 ? 1024 : dump->token_room * 2;
        Span *grown = static_cast<Span *>(realloc(dump->tokens, room * sizeof(Span)));
        if (grown == nullptr)
            return 0;
        dump->tokens = grown;
        dump->token_room = room;
    }
    // The input is at most MAX_INPUT bytes, its text at most three halves of
    // that: every place fits in 32 bits.
    dump->tokens[dump->token_count++] =
        Span{static_cast<uint32_t>(token.text - dump->base), static_cast<uint32_t>(token.length)};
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

// Whether a line's address stands behind 0x, as gdb's and tcpdump's do.
int address_prefixed(const DumpLine &line, const Text *text)
{
    return line.address.text >= text->data + 2 &&
           (line.address.text[-1] == 'x' || line.address.text[-1] == 'X') && line.address.text[-2] == '0';
}

// 1 when the dump is one line of data and nothing else, its address marked
// by neither a colon nor 0x: no end address, no next line, nothing that
// shows its first run to be an address at all.
int one_line_unmarked(const Dump &dump, size_t from, size_t to, const Text *text)
{
    size_t lines = 0;
    for (size_t i = from; i < to; ++i)
        lines += dump.lines[i].kind != BLANK;
    const DumpLine &first = dump.lines[from];
    const char *after = first.address.text + first.address.length;
    return lines == 1 && !(after < first.end && *after == ':') && !address_prefixed(first, text);
}

Token token_at(const Dump &dump, size_t i)
{
    return Token{dump.base + dump.tokens[i].at, dump.tokens[i].length};
}

// Splits each line into its address and the group-like tokens after it.
int scan_lines(const Text *text, Dump *dump)
{
    dump->lines = static_cast<DumpLine *>(malloc((text->count + 1) * sizeof(DumpLine)));
    if (dump->lines == nullptr)
        return 0;
    for (size_t i = 0; i < text->count; ++i) {
        const Line raw = text->lines[i];
        Line line = trimmed(raw);
        DumpLine &d = dump->lines[dump->count++];
        d = DumpLine{{nullptr, 0}, raw.text + raw.length, raw.number,
                     static_cast<uint32_t>(dump->token_count), 0, OTHER, 0};
        const size_t stamp = time_stamp(line);
        if (stamp > 0) {
            line = trimmed(Line{line.text + stamp, line.length - stamp, line.number});
            d.stamped = 1;
            ++dump->stamped;
        }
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
                c = start;  // the rest of the line is no group: not nothing
                break;
            }
            if (!push_token(dump, t))
                return 0;
            ++d.groups;
        }
        d.kind = d.groups > 0 ? DATA : ADDRESS_ONLY;
        // A line that is only an address is the end of a dump, if anything.
        if (d.kind == ADDRESS_ONLY && c != line.text + line.length)
            d.kind = OTHER;
    }
    return 1;
}
