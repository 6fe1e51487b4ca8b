// `key = value` and `key: value` lines, as a configuration file or a tool's
// listing holds them (Get-FileHash | Format-List among them): each value
// that is wholly bare hex is a value to take, with the indented lines of
// bare hex that follow it (as openssl prints a long one). A key starts with
// a letter. Bare hex on a line of no key, beside such values, is a second
// reading of the file, which is refused.

#include <cctype>
#include <cstdio>
#include <cstring>

#include "values.hpp"

namespace {

// 1 when the line is bare hex of one width, its bytes appended; -1 when
// memory ran out.
int hex_value_line(Line line, Bytes *bytes)
{
    BareShape shape;
    const size_t before = bytes->size;
    const int bare = bare_hex_shape(line, bytes, &shape);
    const int even = shape.tokens == 1 || (shape.first == shape.last &&
                                           (shape.tokens < 3 || shape.middle == shape.first));
    if (bare > 0 && even)
        return 1;
    bytes->size = before;
    return bare < 0 ? -1 : 0;
}

// A JSON string field, "key": "value" and perhaps a comma, with no escape
// in either: 1 with both, inside their quotes.
int json_field(Line line, Line *key, Line *value)
{
    const char *end = line.text + line.length;
    const char *close = static_cast<const char *>(memchr(line.text + 1, '"', line.length - 1));
    if (close == nullptr || memchr(line.text, '\\', line.length) != nullptr)
        return 0;
    *key = line_of(line.text + 1, static_cast<size_t>(close - line.text - 1), line.number);
    const char *c = close + 1;
    while (c < end && is_blank(*c))
        ++c;
    if (c == end || *c++ != ':')
        return 0;
    while (c < end && is_blank(*c))
        ++c;
    if (end > c && end[-1] == ',')
        --end;
    while (end > c && is_blank(end[-1]))
        --end;
    if (end - c < 2 || *c != '"' || end[-1] != '"' || memchr(c + 1, '"', static_cast<size_t>(end - c - 2)))
        return 0;
    *value = line_of(c + 1, static_cast<size_t>(end - c - 2), line.number);
    return key->length > 0;
}

// The key and value of a line that begins with a letter or _: a word or a
// few, no quotes, brackets or path, then = or :.
int key_words(Line line, Line *key, Line *value)
{
    size_t at = 0;
    while (at < line.length && line.text[at] != '=' && line.text[at] != ':')
        ++at;
    if (at == line.length)
        return 0;
    *key = trimmed(line_of(line.text, at, line.number));
    *value = trimmed(line_of(line.text + at + 1, line.length - at - 1, line.number));
    int plain = key->length > 0;
    for (size_t k = 0; k < key->length; ++k) {
        const unsigned char c = static_cast<unsigned char>(key->text[k]);
        plain &= NAME_CHARS.has[c] || c == '-' || c == '.' || c == ' ';
    }
    return plain;
}

// The first character of a key: a letter or '_', or a JSON field's quote.
constexpr Starts KEY_FIRST = letters_and("_\"");

// The key and value of a line, where it is one: key_words, or a JSON
// string field. Other lines are passed at their first character.
inline int key_line(Line line, Line *key, Line *value)
{
    const unsigned char first = static_cast<unsigned char>(line.text[0]);
    if (first == '"')
        return json_field(line, key, value);
    return (isalpha(first) || first == '_') && key_words(line, key, value);
}

}  // namespace

Verdict read_key_values(const Text *text, const Choice *choice, Reading *reading, char *why,
                        size_t room)
{
    // No line is a key at all: said at once, without reading every line,
    // or any where no = or : stands.
    Line seek;
    int found = text_holds_any(text, ":=") && line_starting(text, KEY_FIRST, 0, &seek);
    for (; found; found = line_starting(text, KEY_FIRST, 1, &seek)) {
        Line key, value;
        if (key_line(trimmed(seek), &key, &value))
            break;
    }
    if (!found) {
        snprintf(why, room, "no line is a key, = or :, and a value of bare hex");
        return DOES_NOT_APPLY;
    }
    Values values;
    values_init(&values);
    size_t lines = 0;
    size_t stray = 0;  // the first line of bare hex that is no key's
    Verdict verdict = HOLDS;
    // A line's bytes, in room used again for every line whose value is not
    // kept: one past the most values read, or none.
    Bytes bytes{nullptr, 0, 0};
    Line raw;
    for (int more = first_line(text, &raw); more && verdict == HOLDS; more = next_line(text, &raw)) {
        const Line line = trimmed(raw);
        ++lines;
        Line key{nullptr, 0, 0}, value{nullptr, 0, 0};
        bytes.size = 0;
        int hex = key_line(line, &key, &value) ? 1 : 0;
        if (hex > 0)
            hex = value.length == 0 ? 2 : hex_value_line(value, &bytes);
        // A key of hex digits on a line that is bare hex as a whole, such as
        // de:ad:be:ef or Python's ab:0102, is its first run, not a key.
        if (hex > 0 && is_hex_run(key.text, key.length)) {
            BareShape shape;
            Bytes whole{nullptr, 0, 0};
            const int bare = bare_hex_shape(line, &whole, &shape);
            bytes_free(&whole);
            if (bare != 0)
                hex = bare < 0 ? -1 : 0;
        }
        if (hex <= 0) {
            // A value that was no hex may have written bytes before it failed.
            bytes.size = 0;
            if (hex == 0 && stray == 0) {
                hex = hex_value_line(line, &bytes);
                bytes.size = 0;
                if (hex > 0)
                    stray = line.number;
            }
            if (hex < 0)
                verdict = NO_MEMORY;
            continue;
        }
        // Indented lines of bare hex go on with the value.
        size_t used = hex == 1 ? 1 : 0;
        Line ahead = raw;
        while (next_line(text, &ahead) && is_blank(ahead.text[0])) {
            const int went = hex_value_line(ahead, &bytes);
            if (went < 0)
                verdict = NO_MEMORY;
            if (went <= 0)
                break;
            raw = ahead;
            ++used, ++lines;
        }
        if (verdict == HOLDS && used > 0 &&
            !values_add(&values, key.text, key.length, line.number, &bytes, used))
            verdict = NO_MEMORY;
    }
    bytes_free(&bytes);
    if (verdict == HOLDS && values.count > 0 && stray != 0) {
        snprintf(why, room,
                 "line %zu: bare hex outside any key, which reading the keys would leave out, and "
                 "the keys around it, which reading it would",
                 stray);
        verdict = REFUSED;
    }
    if (verdict == HOLDS && values.count == 0)
        snprintf(why, room, "no line is a key, = or :, and a value of bare hex");
    if (verdict == HOLDS)
        verdict = values_choose(&values, choice, "key", reading, why, room);
    if (verdict == HOLDS) {
        reading->kind = "a key and its value";
        reading->left_out = lines - values.lines[values.picked];
        reading->left_out_why = "the other lines, and the key";
    }
    values_free(&values);
    return verdict;
}
