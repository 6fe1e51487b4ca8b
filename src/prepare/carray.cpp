// A C or Python array of bytes, as xxd -i writes one: its declaration
// ("unsigned char name[] = {" or "name = ["), lines of 0x.. bytes, and its
// end; and, where a length line follows ("unsigned int name_len = 300;"),
// that length must be the count of bytes.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "values.hpp"

namespace {

// The name declared on a line that opens an array, with the opening bracket
// after it: "unsigned char a_b[] = {" gives a_b, and so do Python's
// "a_b = [", Rust's "let a_b: [u8; 5] = [" and "static A_B: &[u8] = &[",
// and Pascal's "A_B: array[0..4] of Byte = (". 0 for another line. Its
// first character, a letter or _, array_opening has seen to.
int array_declared(Line line, Line *name, char *close, const char **after)
{
    const char *eq = static_cast<const char *>(memchr(line.text, '=', line.length));
    if (eq == nullptr)
        return 0;
    const char *end = line.text + line.length;
    const char *open = eq + 1;
    while (open < end && is_blank(*open))
        ++open;
    if (end - open >= 2 && open[0] == '&' && open[1] == '[')
        ++open;
    if (open < end && (*open == '{' || *open == '[' || *open == '('))
        *close = *open == '{' ? '}' : *open == '[' ? ']' : ')';
    else
        return 0;
    *after = open + 1;
    // Before the '=' only words, and a type's brackets, "static const
    // uint8_t a[16]", or behind a colon: "data: [u8; 5]".
    const char *colon = nullptr;
    for (const char *c = line.text; c < eq; ++c) {
        if (*c == ':' && colon == nullptr)
            colon = c;
        else if (!NAME_CHARS.has[static_cast<unsigned char>(*c)] && !is_blank(*c) && *c != '[' &&
                 *c != ']' && !(colon != nullptr && (*c == ';' || *c == '.' || *c == '&')))
            return 0;
    }
    // The name: the last word before the '=' (and before any "[]"), or
    // before the colon.
    const char *n_end = colon != nullptr ? colon : eq;
    while (n_end > line.text && (is_blank(n_end[-1]) || n_end[-1] == ']' || n_end[-1] == '['))
        --n_end;
    const char *n_start = n_end;
    while (n_start > line.text && NAME_CHARS.has[static_cast<unsigned char>(n_start[-1])])
        --n_start;
    if (n_start == n_end)
        return 0;
    *name = line_of(n_start, static_cast<size_t>(n_end - n_start), line.number);
    return 1;
}

// The first character of an array's declaration, and of its name.
constexpr Starts NAME_FIRST = letters_and("_");

// A declaration begins with a word: other lines are passed at their first
// character, before their '=' is looked for.
inline int array_opening(Line line, Line *name, char *close, const char **after)
{
    const unsigned char first = static_cast<unsigned char>(line.text[0]);
    return NAME_FIRST.has[first] && array_declared(line, name, close, after);
}

// A length line for `name`: "... name_len = 300;", its digits in `digits`,
// as many as there are, so that the message shows the number as written.
// The name whole, however long, so that no length line goes unchecked.
int length_line(Line line, Line name, Line *digits)
{
    const size_t k = name.length + 4;
    for (size_t i = 0; i + k <= line.length; ++i) {
        if (memcmp(line.text + i, name.text, name.length) != 0 ||
            memcmp(line.text + i + name.length, "_len", 4) != 0)
            continue;
        if (i > 0 && (isalnum(static_cast<unsigned char>(line.text[i - 1])) || line.text[i - 1] == '_'))
            continue;
        const char *c = line.text + i + k;
        const char *end = line.text + line.length;
        while (c < end && is_blank(*c))
            ++c;
        if (c == end || *c != '=')
            return 0;
        ++c;
        while (c < end && is_blank(*c))
            ++c;
        const char *first = c;
        while (c < end && isdigit(static_cast<unsigned char>(*c)))
            ++c;
        if (c == first)
            return 0;
        *digits = line_of(first, static_cast<size_t>(c - first), line.number);
        return 1;
    }
    return 0;
}

// The pieces of a C or Python string of \x escapes on one line, "\x48\x65"
// or b"\x48", each escape two digits, after the declaration where one
// stands. 1 with the bytes appended and *end set when the line ends the
// string (';' or ')'), 0 when the line is no such thing, -1 when memory ran
// out.
int string_pieces(Line line, Bytes *bytes, int *end)
{
    const char *c = line.text;
    const char *stop = line.text + line.length;
    // A declaration before it: words, brackets and a '=', perhaps a '('.
    const char *eq = static_cast<const char *>(memchr(c, '=', line.length));
    if (eq != nullptr) {
        if (!isalpha(static_cast<unsigned char>(*c)) && *c != '_')
            return 0;
        for (const char *d = c; d < eq; ++d)
            if (!isalnum(static_cast<unsigned char>(*d)) && *d != '_' && !is_blank(*d) &&
                *d != '[' && *d != ']' && *d != '*')
                return 0;
        c = eq + 1;
        while (c < stop && is_blank(*c))
            ++c;
        if (c < stop && *c == '(')
            ++c;
    }
    size_t pieces = 0;
    *end = 0;
    for (;;) {
        while (c < stop && is_blank(*c))
            ++c;
        if (c == stop || *c == ';' || *c == ')' || *c == '\\')
            break;
        if (*c == 'b' || *c == 'B')
            ++c;
        if (c == stop || *c != '"')
            return 0;
        ++c;
        while (stop - c >= 4 && c[0] == '\\' && c[1] == 'x' && hex_value(c[2]) >= 0 &&
               hex_value(c[3]) >= 0) {
            if (!append_hex_digits(bytes, c + 2, 2))
                return -1;
            c += 4;
        }
        if (c == stop || *c != '"')
            return 0;
        ++c;
        ++pieces;
    }
    // What may end the line: ';', ')' and ';', or Python's '\'.
    const char *rest = c;
    if (rest < stop && *rest == ')')
        ++rest, *end = 1;
    if (rest < stop && *rest == ';')
        ++rest, *end = 1;
    if (!*end && rest < stop && *rest == '\\')
        ++rest;
    if (rest != stop || (pieces == 0 && eq == nullptr && !*end))
        return 0;
    return 1;
}

// A string of \x escapes over one or more lines, and nothing else. HOLDS
// with its bytes; DOES_NOT_APPLY where the first line is no part of one.
Verdict read_c_string(const Text *text, Reading *reading, char *why, size_t room)
{
    int ended = 0, first = 1;
    Line raw;
    for (int more = first_line(text, &raw); more; more = next_line(text, &raw), first = 0) {
        const Line line = trimmed(raw);
        int end = 0;
        const size_t before = reading->bytes.size;
        const int piece = ended ? 0 : string_pieces(line, &reading->bytes, &end);
        if (piece < 0)
            return NO_MEMORY;
        if (piece == 0) {
            // Before its first byte, it may be an array's declaration.
            const int begun = reading->bytes.size > 0, on_it = reading->bytes.size > before;
            reading->bytes.size = 0;
            snprintf(why, room,
                     !begun  ? "line %zu: no array opens, as name[] = { or name = [, and no string of "
                               "\\x escapes"
                     : ended ? "line %zu: more after the string's end"
                     : on_it ? "line %zu: not whole strings of \\x escapes alone"
                             : "line %zu: not a line of the string of \\x escapes before it",
                     static_cast<size_t>(line.number));
            return begun ? REFUSED : DOES_NOT_APPLY;
        }
        if (reading->bytes.size == before && !first && !end) {
            reading->bytes.size = 0;
            snprintf(why, room, "line %zu: not a line of the string of \\x escapes before it",
                     static_cast<size_t>(line.number));
            return REFUSED;
        }
        ended = end;
    }
    if (reading->bytes.size == 0) {
        snprintf(why, room, "no string of \\x escapes holds a byte");
        return DOES_NOT_APPLY;
    }
    reading->kind = "a C or Python string of \\x escapes";
    return HOLDS;
}

// The commonest line of an array, 0x.. bytes apart by commas, perhaps one
// after the last, as xxd -i writes them: read at once, its bytes appended,
// *read 1, or -1 when memory ran out. 0 when the line is not that plainly,
// and is judged the long way.
int prefixed_bytes(Line t, Bytes *bytes, int *read)
{
    const char *c = t.text, *end = t.text + t.length;
    size_t count = 0;
    for (;;) {
        if (end - c < 4 || c[0] != '0' || (c[1] != 'x' && c[1] != 'X') || hex_value(c[2]) < 0 ||
            hex_value(c[3]) < 0)
            return 0;
        c += 4;
        ++count;
        if (c == end)
            break;
        while (is_blank(*c))
            ++c;
        if (*c++ != ',')
            return 0;
        while (c < end && is_blank(*c))
            ++c;
        if (c == end)
            break;
    }
    *read = -1;
    if (!bytes_reserve(bytes, count))
        return 1;
    unsigned char *to = bytes->data + bytes->size;
    for (c = t.text; c < end; ++c)
        if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X')) {
            *to++ = static_cast<unsigned char>(hex_value(c[2]) << 4 | hex_value(c[3]));
            c += 3;
        }
    bytes->size += count;
    *read = 1;
    return 1;
}

}  // namespace

Verdict read_c_array(const Text *text, const Choice *choice, Reading *reading, char *why,
                     size_t room)
{
    const Verdict string = read_c_string(text, reading, why, room);
    if (string != DOES_NOT_APPLY)
        return string;
    // No array opens anywhere: said at once, without reading every line,
    // or any where no = stands.
    Line seek;
    int found = text_holds_any(text, "=") && line_starting(text, NAME_FIRST, 0, &seek);
    for (; found; found = line_starting(text, NAME_FIRST, 1, &seek)) {
        Line name;
        char close = 0;
        const char *after = nullptr;
        if (array_opening(trimmed(seek), &name, &close, &after))
            break;
    }
    if (!found) {
        snprintf(why, room, "no line opens an array, as name[] = { or name = [");
        return DOES_NOT_APPLY;
    }
    Values values;
    values_init(&values);
    Verdict verdict = HOLDS;
    size_t lines = 0;
    size_t stray = 0;  // the first line of bare hex outside every array
    // An array's bytes, in room used again where they are not kept: past
    // the most values read, or where the array is refused.
    Bytes bytes{nullptr, 0, 0};
    // The line that ended the look for a length line, an opening, as it was
    // judged there, so that it is not judged again.
    const char *opened = nullptr;
    Line opened_name{nullptr, 0, 0};
    char opened_close = 0;
    const char *opened_after = nullptr;
    Line raw;
    for (int more = first_line(text, &raw); more && verdict == HOLDS; more = next_line(text, &raw)) {
        const Line line = trimmed(raw);
        ++lines;
        Line name;
        char close = 0;
        const char *after = nullptr;
        const int opening = line.text == opened ? (name = opened_name, close = opened_close,
                                                   after = opened_after, 1)
                                                : array_opening(line, &name, &close, &after);
        if (!opening) {
            Bytes ignored{nullptr, 0, 0};
            size_t widths = 0, last = 0, tokens = 0;
            const int hex = stray == 0 ? bare_hex_line(line, &ignored, &widths, &last, &tokens) : 0;
            bytes_free(&ignored);
            if (hex < 0)
                verdict = NO_MEMORY;
            else if (hex > 0)
                stray = line.number;
            continue;
        }
        size_t byte_lines = 0;
        int hex_line = 0;
        // The bytes, up to the closing bracket: only 0x.. bytes and commas.
        bytes.size = 0;
        int closed = 0;
        Line at = raw;  // the line it goes on onto
        int onto = 0;
        Line part = line_of(after, static_cast<size_t>(line.text + line.length - after), line.number);
        for (;;) {
            const char *bracket = static_cast<const char *>(memchr(part.text, close, part.length));
            const size_t before = bracket != nullptr ? static_cast<size_t>(bracket - part.text) : part.length;
            Line inside = line_of(part.text, before, part.number);
            size_t widths = 0, last = 0, tokens = 0;
            if (trimmed(inside).length > 0 && prefixed_bytes(trimmed(inside), &bytes, &hex_line)) {
                if (hex_line < 0) {
                    verdict = NO_MEMORY;
                    break;
                }
                ++byte_lines;
            } else if (trimmed(inside).length > 0) {
                const Line t = trimmed(inside);
                // Each byte its own 0x token.
                int all_prefixed = 1;
                for (size_t k = 0; k < t.length; ++k) {
                    const int starts = hex_value(t.text[k]) >= 0 &&
                                       (k == 0 || t.text[k - 1] == ',' || is_blank(t.text[k - 1]));
                    if (starts && !(t.text[k] == '0' && k + 1 < t.length &&
                                    (t.text[k + 1] == 'x' || t.text[k + 1] == 'X')))
                        all_prefixed = 0;
                }
                const int hex = all_prefixed ? bare_hex_line(t, &bytes, &widths, &last, &tokens) : 0;
                if (hex < 0) {
                    verdict = NO_MEMORY;
                    break;
                }
                if (hex == 0 || widths != 2 || last != 2) {
                    snprintf(why, room, "line %zu: not a list of 0x.. bytes in the array '%.*s'",
                             static_cast<size_t>(part.number), static_cast<int>(name.length), name.text);
                    verdict = REFUSED;
                    break;
                }
                ++byte_lines;
            }
            if (onto)
                ++lines;
            if (bracket != nullptr) {
                closed = 1;
                break;
            }
            if (!next_line(text, &at))
                break;
            onto = 1;
            part = trimmed(at);
        }
        if (verdict != HOLDS)
            break;
        if (!closed) {
            snprintf(why, room, "the array '%.*s' of line %zu has no end: the file is cut short",
                     static_cast<int>(name.length), name.text, static_cast<size_t>(line.number));
            verdict = REFUSED;
            break;
        }
        // A length line after it, before the next array, must agree.
        for (Line k = at; next_line(text, &k);) {
            Line digits{nullptr, 0, 0};
            if (array_opening(trimmed(k), &opened_name, &opened_close, &opened_after)) {
                opened = trimmed(k).text;
                break;
            }
            if (length_line(k, name, &digits)) {
                // A number too large for 64 bits is no count of these bytes.
                unsigned long long length = 0;
                if (!number_in_base(digits.text, digits.length, 10, &length) || length != bytes.size) {
                    snprintf(why, room, "line %zu: %.*s_len says %.*s bytes, the array holds %zu",
                             static_cast<size_t>(k.number), static_cast<int>(name.length), name.text,
                             static_cast<int>(digits.length), digits.text, bytes.size);
                    verdict = REFUSED;
                }
                break;
            }
        }
        if (verdict == HOLDS &&
            !values_add(&values, name.text, name.length, line.number, &bytes, byte_lines))
            verdict = NO_MEMORY;
        raw = at;
    }
    bytes_free(&bytes);
    if (verdict == HOLDS && values.count > 0 && stray != 0) {
        snprintf(why, room,
                 "line %zu: bare hex outside any array, which reading the array would leave out",
                 stray);
        verdict = REFUSED;
    }
    if (verdict == HOLDS && values.count == 0)
        snprintf(why, room, "no line opens an array, as name[] = { or name = [");
    if (verdict == HOLDS)
        verdict = values_choose(&values, choice, "array", reading, why, room);
    if (verdict == HOLDS) {
        reading->kind = "a C or Python array";
        reading->left_out = lines - values.lines[values.picked];
        reading->left_out_why = "the declarations and the length line";
    }
    values_free(&values);
    return verdict;
}
