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
// after it: "unsigned char a_b[] = {" gives a_b. 0 for another line.
int array_opening(Line line, Line *name, char *close, const char **after)
{
    const char *eq = static_cast<const char *>(memchr(line.text, '=', line.length));
    if (eq == nullptr)
        return 0;
    const char *end = line.text + line.length;
    const char *open = eq + 1;
    while (open < end && is_blank(*open))
        ++open;
    if (open < end && (*open == '{' || *open == '['))
        *close = *open == '{' ? '}' : ']';
    else
        return 0;
    *after = open + 1;
    // Before the '=' only words and one [N]: "static const uint8_t a[16]".
    if (!isalpha(static_cast<unsigned char>(line.text[0])) && line.text[0] != '_')
        return 0;
    for (const char *c = line.text; c < eq; ++c)
        if (!isalnum(static_cast<unsigned char>(*c)) && *c != '_' && !is_blank(*c) && *c != '[' &&
            *c != ']')
            return 0;
    // The name: the last word before the '=' (and before any "[]").
    const char *n_end = eq;
    while (n_end > line.text && (is_blank(n_end[-1]) || n_end[-1] == ']' || n_end[-1] == '['))
        --n_end;
    const char *n_start = n_end;
    while (n_start > line.text && (isalnum(static_cast<unsigned char>(n_start[-1])) || n_start[-1] == '_'))
        --n_start;
    if (n_start == n_end)
        return 0;
    *name = Line{n_start, static_cast<size_t>(n_end - n_start), line.number};
    return 1;
}

// A length line for `name`: "... name_len = 300;" with its number.
int length_line(Line line, const char *name, long long *length)
{
    char key[160];
    snprintf(key, sizeof key, "%s_len", name);
    const size_t k = strlen(key);
    for (size_t i = 0; i + k <= line.length; ++i) {
        if (memcmp(line.text + i, key, k) != 0)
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
        char digits[32];
        size_t n = 0;
        while (c < end && isdigit(static_cast<unsigned char>(*c)) && n + 1 < sizeof digits)
            digits[n++] = *c++;
        digits[n] = '\0';
        if (n == 0)
            return 0;
        *length = atoll(digits);
        return 1;
    }
    return 0;
}

}  // namespace

Verdict read_c_array(const Text *text, const Choice *choice, Reading *reading, char *why,
                     size_t room)
{
    // No array opens anywhere: said at once, without reading every line.
    size_t opening = 0;
    while (opening < text->count) {
        Line name;
        char close = 0;
        const char *after = nullptr;
        if (array_opening(trimmed(text->lines[opening]), &name, &close, &after))
            break;
        ++opening;
    }
    if (opening == text->count) {
        snprintf(why, room, "no line opens an array, as name[] = { or name = [");
        return DOES_NOT_APPLY;
    }
    Values values;
    values_init(&values);
    Verdict verdict = HOLDS;
    size_t lines = 0;
    size_t stray = 0;  // the first line of bare hex outside every array
    for (size_t i = 0; i < text->count && verdict == HOLDS; ++i) {
        const Line line = trimmed(text->lines[i]);
        ++lines;
        Line name;
        char close = 0;
        const char *after = nullptr;
        if (!array_opening(line, &name, &close, &after)) {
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
        // The bytes, up to the closing bracket: only 0x.. bytes and commas.
        Bytes bytes{nullptr, 0, 0};
        int closed = 0;
        size_t j = i;
        Line part{after, static_cast<size_t>(line.text + line.length - after), line.number};
        for (;;) {
            const char *bracket = static_cast<const char *>(memchr(part.text, close, part.length));
            Line inside{part.text, bracket != nullptr ? static_cast<size_t>(bracket - part.text) : part.length,
                        part.number};
            size_t widths = 0, last = 0, tokens = 0;
            if (trimmed(inside).length > 0) {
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
                             part.number, static_cast<int>(name.length), name.text);
                    verdict = REFUSED;
                    break;
                }
                ++byte_lines;
            }
            if (j > i)
                ++lines;
            if (bracket != nullptr) {
                closed = 1;
                break;
            }
            if (++j == text->count)
                break;
            part = trimmed(text->lines[j]);
        }
        if (verdict != HOLDS) {
            bytes_free(&bytes);
            break;
        }
        if (!closed) {
            snprintf(why, room, "the array '%.*s' of line %zu has no end: the file is cut short",
                     static_cast<int>(name.length), name.text, line.number);
            bytes_free(&bytes);
            verdict = REFUSED;
            break;
        }
        // A length line after it, before the next array, must agree.
        char plain[128];
        snprintf(plain, sizeof plain, "%.*s", static_cast<int>(name.length), name.text);
        for (size_t k = j + 1; k < text->count; ++k) {
            long long length = 0;
            Line next_name;
            char next_close = 0;
            const char *next_after = nullptr;
            if (array_opening(trimmed(text->lines[k]), &next_name, &next_close, &next_after))
                break;
            if (length_line(text->lines[k], plain, &length)) {
                if (length < 0 || static_cast<unsigned long long>(length) != bytes.size) {
                    snprintf(why, room, "line %zu: %s_len says %lld bytes, the array holds %zu",
                             text->lines[k].number, plain, length, bytes.size);
                    verdict = REFUSED;
                }
                break;
            }
        }
        if (verdict == HOLDS &&
            !values_add(&values, name.text, name.length, line.number, &bytes, byte_lines))
            verdict = NO_MEMORY;
        bytes_free(&bytes);
        i = j;
    }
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
