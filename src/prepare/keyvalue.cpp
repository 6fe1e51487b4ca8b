// `key = value` and `key: value` lines, as a configuration file or a tool's
// listing holds them (Get-FileHash | Format-List among them): each value
// that is wholly bare hex is a value to take. A key starts with a letter.

#include <cctype>
#include <cstdio>

#include "values.hpp"

Verdict read_key_values(const Text *text, const Choice *choice, Reading *reading, char *why,
                        size_t room)
{
    Values values;
    values_init(&values);
    size_t lines = 0;
    Verdict verdict = HOLDS;
    for (size_t i = 0; i < text->count && verdict == HOLDS; ++i) {
        const Line line = trimmed(text->lines[i]);
        if (line.length == 0)
            continue;
        ++lines;
        if (!isalpha(static_cast<unsigned char>(line.text[0])) && line.text[0] != '_')
            continue;
        size_t at = 0;
        while (at < line.length && line.text[at] != '=' && line.text[at] != ':')
            ++at;
        if (at == line.length)
            continue;
        Line key = trimmed(Line{line.text, at, line.number});
        const Line value = trimmed(Line{line.text + at + 1, line.length - at - 1, line.number});
        // A key is a word or a few: no quotes, brackets or path.
        int plain = key.length > 0;
        for (size_t k = 0; k < key.length; ++k) {
            const unsigned char c = static_cast<unsigned char>(key.text[k]);
            plain &= isalnum(c) || c == '_' || c == '-' || c == '.' || c == ' ';
        }
        if (!plain || value.length == 0)
            continue;
        Bytes bytes{nullptr, 0, 0};
        size_t widths = 0, last = 0, tokens = 0;
        const int hex = bare_hex_line(value, &bytes, &widths, &last, &tokens);
        if (hex < 0) {
            verdict = NO_MEMORY;
        } else if (hex > 0 && (tokens == 1 || (widths == last && widths != MIXED))) {
            if (!values_add(&values, key.text, key.length, line.number, &bytes))
                verdict = NO_MEMORY;
        }
        bytes_free(&bytes);
    }
    if (verdict == HOLDS)
        verdict = values_choose(&values, choice, "key", reading, why, room);
    if (verdict == HOLDS) {
        reading->kind = "a key and its value";
        reading->left_out = lines - 1;
        reading->left_out_why = "the other lines, and the key";
    }
    values_free(&values);
    return verdict;
}
