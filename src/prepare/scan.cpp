// Small pieces the readers share: growing byte runs, digits, and bare hex
// on one line.

#include <cstdlib>
#include <cstring>

#include "prepare.hpp"

int bytes_append(Bytes *bytes, const unsigned char *from, size_t count)
{
    if (count > bytes->room - bytes->size) {
        size_t room = bytes->room < 4096 ? 4096 : bytes->room;
        while (room - bytes->size < count) {
            if (room > static_cast<size_t>(-1) / 2)
                return 0;
            room *= 2;
        }
        unsigned char *grown = static_cast<unsigned char *>(realloc(bytes->data, room));
        if (grown == nullptr)
            return 0;
        bytes->data = grown;
        bytes->room = room;
    }
    memcpy(bytes->data + bytes->size, from, count);
    bytes->size += count;
    return 1;
}

int bytes_push(Bytes *bytes, unsigned char byte)
{
    if (bytes->size < bytes->room) {
        bytes->data[bytes->size++] = byte;
        return 1;
    }
    return bytes_append(bytes, &byte, 1);
}

void bytes_free(Bytes *bytes)
{
    free(bytes->data);
    *bytes = Bytes{nullptr, 0, 0};
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int is_blank(char c)
{
    return c == ' ' || c == '\t';
}

Line trimmed(Line line)
{
    while (line.length > 0 && is_blank(line.text[0]))
        ++line.text, --line.length;
    while (line.length > 0 && is_blank(line.text[line.length - 1]))
        --line.length;
    return line;
}

int starts_with(const Line &line, const char *prefix)
{
    const size_t n = strlen(prefix);
    return line.length >= n && memcmp(line.text, prefix, n) == 0;
}

int append_hex_digits(Bytes *bytes, const char *digits, size_t count)
{
    for (size_t i = 0; i + 1 < count; i += 2)
        if (!bytes_push(bytes, static_cast<unsigned char>(hex_value(digits[i]) << 4 |
                                                          hex_value(digits[i + 1]))))
            return 0;
    return 1;
}

namespace {

int is_separator(char c)
{
    return c == ',' || c == ':' || c == '-';
}

}  // namespace

int bare_hex_line(Line line, Bytes *bytes, size_t *token_digits, size_t *last_digits,
                  size_t *tokens)
{
    line = trimmed(line);
    const char *c = line.text;
    const char *end = line.text + line.length;
    size_t width = 0;
    *tokens = 0;
    *last_digits = 0;
    int after_token = 0;  // a separator may stand only after a token
    while (c < end) {
        if (is_blank(*c)) {
            ++c;
            continue;
        }
        if (is_separator(*c)) {
            if (!after_token)
                return 0;
            after_token = 0;
            ++c;
            continue;
        }
        // One token: a mark before it, its digits, perhaps an h after.
        if (end - c >= 2 && c[0] == '0' && (c[1] == 'x' || c[1] == 'X'))
            c += 2;
        else if (end - c >= 2 && c[0] == '\\' && c[1] == 'x')
            c += 2;
        else if (*c == '$' || *c == '%')
            c += 1;
        const char *digits = c;
        while (c < end && hex_value(*c) >= 0)
            ++c;
        const size_t count = static_cast<size_t>(c - digits);
        if (count == 0 || count % 2 != 0)
            return 0;
        if (c < end && (*c == 'h' || *c == 'H'))
            ++c;
        if (c < end && !is_blank(*c) && !is_separator(*c))
            return 0;
        // All but the last token must be of one width.
        if (*tokens > 1 && *last_digits != width)
            width = MIXED;
        else if (*tokens == 1)
            width = *last_digits;
        *last_digits = count;
        if (!append_hex_digits(bytes, digits, count))
            return -1;
        ++*tokens;
        after_token = 1;
    }
    *token_digits = *tokens > 1 ? width : *last_digits;
    return *tokens > 0;
}
