// Small pieces the readers share: growing byte runs, digits, and bare hex
// on one line.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "prepare.hpp"

namespace {

struct DigitTable {
    signed char of[256];
};

constexpr DigitTable tabulate_digits()
{
    DigitTable table{};
    for (int c = 0; c < 256; ++c)
        table.of[c] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                      : -1);
    return table;
}

constexpr DigitTable DIGITS = tabulate_digits();

}  // namespace

// Every reader asks this for every character.
extern const signed char HEX_VALUES[256];
const signed char HEX_VALUES[256] = {
#define ROW(r) DIGITS.of[r], DIGITS.of[r + 1], DIGITS.of[r + 2], DIGITS.of[r + 3], \
               DIGITS.of[r + 4], DIGITS.of[r + 5], DIGITS.of[r + 6], DIGITS.of[r + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),
    ROW(64),  ROW(72),  ROW(80),  ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

int bytes_grow(Bytes *bytes, size_t more)
{
    size_t room = bytes->room < 4096 ? 4096 : bytes->room;
    while (room - bytes->size < more) {
        if (room > static_cast<size_t>(-1) / 2)
            return 0;
        room *= 2;
    }
    unsigned char *grown = static_cast<unsigned char *>(realloc(bytes->data, room));
    if (grown == nullptr)
        return 0;
    bytes->data = grown;
    bytes->room = room;
    return 1;
}

int bytes_append(Bytes *bytes, const unsigned char *from, size_t count)
{
    if (count == 0)
        return 1;  // no room may have been made, and memcpy takes no null
    if (!bytes_reserve(bytes, count))
        return 0;
    memcpy(bytes->data + bytes->size, from, count);
    bytes->size += count;
    return 1;
}

int bytes_equal(const Bytes &a, const Bytes &b)
{
    return a.size == b.size && (a.size == 0 || memcmp(a.data, b.data, a.size) == 0);
}

void bytes_free(Bytes *bytes)
{
    free(bytes->data);
    *bytes = Bytes{nullptr, 0, 0};
}


int is_hex_run(const char *s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (hex_value(s[i]) < 0)
            return 0;
    return n > 0;
}

int number_in_base(const char *digits, size_t count, unsigned base, unsigned long long *value)
{
    unsigned long long v = 0;
    // Sixteen hex digits or fewer always fit: read with no check but for
    // the digits, the most common address of all.
    if (base == 16 && count <= 16) {
        int all = 0;
        for (size_t i = 0; i < count; ++i) {
            const int d = hex_value(digits[i]);
            all |= d;
            v = v << 4 | static_cast<unsigned>(d & 0xF);
        }
        if (all < 0)
            return 0;
        *value = v;
        return 1;
    }
    for (size_t i = 0; i < count; ++i) {
        const int d = hex_value(digits[i]);
        if (d < 0 || static_cast<unsigned>(d) >= base)
            return 0;
        // Below 2^58 a digit more cannot overflow: the division is kept
        // for the numbers near the top.
        if (v >> 58 != 0 && v > (~0ull - static_cast<unsigned>(d)) / base)
            return 0;
        v = v * base + static_cast<unsigned>(d);
    }
    *value = v;
    return 1;
}

int starts_with(const Line &line, const char *prefix)
{
    const size_t n = strlen(prefix);
    return line.length >= n && memcmp(line.text, prefix, n) == 0;
}


namespace {

inline int append_digits(Bytes *bytes, const char *digits, size_t count)
{
    const size_t n = count / 2;
    if (!bytes_reserve(bytes, n))
        return 0;
    unsigned char *out = bytes->data + bytes->size;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char high = static_cast<unsigned char>(digits[2 * i]);
        const unsigned char low = static_cast<unsigned char>(digits[2 * i + 1]);
        out[i] = static_cast<unsigned char>(DIGITS.of[high] << 4 | DIGITS.of[low]);
    }
    bytes->size += n;
    return 1;
}

}  // namespace

int append_hex_digits(Bytes *bytes, const char *digits, size_t count)
{
    return append_digits(bytes, digits, count);
}

long record_bytes(const char *digits, size_t count, unsigned char *out, size_t room)
{
    if (count % 2 != 0 || count / 2 > room)
        return -1;
    for (size_t i = 0; i < count; i += 2) {
        const int high = hex_value(digits[i]), low = hex_value(digits[i + 1]);
        if (high < 0 || low < 0)
            return -1;
        out[i / 2] = static_cast<unsigned char>(high << 4 | low);
    }
    return static_cast<long>(count / 2);
}

namespace {

int is_separator(char c)
{
    return c == ',' || c == ':' || c == '-';
}

}  // namespace

int bare_hex_shape(Line line, Bytes *bytes, BareShape *shape)
{
    line = trimmed(line);
    const char *c = line.text;
    const char *end = line.text + line.length;
    // The shape is kept here and handed out at the end, where the bytes
    // written as it goes cannot be taken to touch it.
    BareShape s{0, 0, 0, 0, 0};
    int result = 1;
    int after_token = 0;   // a separator may stand only after a token
    int after_joined = 0;  // the token before ran straight into this one
    char gap = ' ';        // what stands between this token and the one before
    while (c < end) {
        if (is_blank(*c)) {
            ++c;
            continue;
        }
        if (is_separator(*c)) {
            if (!after_token) {
                result = 0;
                break;
            }
            after_token = 0;
            gap = *c++;
            continue;
        }
        // One token: a mark before it, its digits, perhaps an h after.
        const char *mark = c;
        if (end - c >= 2 && c[0] == '0' && (c[1] == 'x' || c[1] == 'X'))
            c += 2;
        else if (end - c >= 2 && c[0] == '\\' && c[1] == 'x')
            c += 2;
        else if (*c == '$' || *c == '%')
            c += 1;
        const size_t mark_length = static_cast<size_t>(c - mark);
        // Past a trimmed line stands a blank, its line end or the text's
        // NUL, none of them a digit.
        const char *digits = c;
        while (hex_value(*c) >= 0)
            ++c;
        const size_t count = static_cast<size_t>(c - digits);
        if (count == 0 || count % 2 != 0) {
            result = 0;
            break;
        }
        if (c < end && (*c == 'h' || *c == 'H'))
            ++c;
        // \x48\x65 and %48%65: the same mark again begins the next byte,
        // and then every byte stands alone behind its mark.
        const int joined = (*mark == '\\' || *mark == '%') && static_cast<size_t>(end - c) >= mark_length &&
                           memcmp(c, mark, mark_length) == 0;
        if (((joined || after_joined) && count != 2) ||
            (c < end && !joined && !is_blank(*c) && !is_separator(*c))) {
            result = 0;
            break;
        }
        // One kind of gap on a line: "00000000: 4865" is an address, a
        // colon and a group, no bare hex.
        if (s.tokens > 0) {
            const char kind = after_joined ? 'j' : gap;
            if (s.gap != 0 && s.gap != kind) {
                result = 0;
                break;
            }
            s.gap = kind;
        }
        after_joined = joined;
        if (s.tokens == 0)
            s.first = count;
        else if (s.tokens >= 2)
            s.middle = s.tokens == 2 || s.middle == s.last ? s.last : MIXED;
        s.last = count;
        if (!append_digits(bytes, digits, count)) {
            result = -1;
            break;
        }
        ++s.tokens;
        after_token = 1;
        gap = ' ';
        // Runs of one width apart by blanks, the commonest line: while the
        // next is another of them, each is taken at a look, as the walk
        // above would take it, its shape the same. Anything else goes the
        // walk's way.
        if (s.tokens >= 3 && s.gap == ' ' && !after_joined && s.middle == s.last) {
            const size_t w = s.last;
            for (;;) {
                const char *p = c;
                while (p < end && is_blank(*p))
                    ++p;
                if (p == c || static_cast<size_t>(end - p) < w || (p + w < end && !is_blank(p[w])) ||
                    !is_hex_run(p, w))
                    break;
                if (!append_digits(bytes, p, w)) {
                    result = -1;
                    break;
                }
                c = p + w;
                ++s.tokens;
            }
            if (result < 0)
                break;
        }
    }
    // A separator may end a line ("0x48, 0x65,"), but only the line's own:
    // "00000000: 2d  -" is xxd's address, a byte, and its text column.
    if (result == 1)
        result = (after_token || s.gap == 0 || gap == s.gap) && s.tokens > 0;
    *shape = s;
    return result;
}

int bare_hex_line(Line line, Bytes *bytes, size_t *token_digits, size_t *last_digits,
                  size_t *tokens)
{
    BareShape shape;
    const int bare = bare_hex_shape(line, bytes, &shape);
    *tokens = shape.tokens;
    *last_digits = shape.last;
    // The width of every token but the last, or MIXED.
    *token_digits = shape.tokens <= 2 ? shape.first
                    : shape.middle == shape.first ? shape.first
                                                  : MIXED;
    return bare;
}

namespace {

// The two digits of every byte, worked out by the compiler.
struct Spellings {
    char of[256][2];
};

constexpr Spellings spell_bytes()
{
    Spellings s{};
    for (int b = 0; b < 256; ++b) {
        s.of[b][0] = "0123456789abcdef"[b >> 4];
        s.of[b][1] = "0123456789abcdef"[b & 0xF];
    }
    return s;
}

constexpr Spellings PAIRS = spell_bytes();

}  // namespace

// Writes the pairs of `bytes` to a stream; 0 when a write failed.
int write_pairs(FILE *out, const unsigned char *bytes, size_t count)
{
    char pairs[8192];
    for (size_t done = 0; done < count;) {
        const size_t n = count - done < sizeof pairs / 2 ? count - done : sizeof pairs / 2;
        const unsigned char *from = bytes + done;
        char *to = pairs;
        size_t i = 0;
        for (; i + 4 <= n; i += 4, to += 8) {
            memcpy(to, PAIRS.of[from[i]], 2);
            memcpy(to + 2, PAIRS.of[from[i + 1]], 2);
            memcpy(to + 4, PAIRS.of[from[i + 2]], 2);
            memcpy(to + 6, PAIRS.of[from[i + 3]], 2);
        }
        for (; i < n; ++i, to += 2)
            memcpy(to, PAIRS.of[from[i]], 2);
        if (fwrite(pairs, 1, 2 * n, out) != 2 * n)
            return 0;
        done += n;
    }
    return 1;
}

