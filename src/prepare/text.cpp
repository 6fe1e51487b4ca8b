// The input as lines of text, whatever the editor or shell that saved it:
// UTF-8 with or without its mark, UTF-16 either way round (marked, or shown
// by where its NULs stand), or a single-byte code page; CR LF, LF or CR at
// line ends, and perhaps a Ctrl-Z after the last.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "prepare.hpp"
#include "wide.hpp"

namespace {

const unsigned char CTRL_Z = 0x1A;

// UTF-16 is shown without a mark when every NUL stands on one side of its
// unit and most units have one: text of the Latin letters and digits that a
// dump is made of. 1 for little-endian, 2 for big-endian, 0 for neither.
int utf16_by_nuls(const unsigned char *input, size_t size)
{
    // Most input has no NUL at all, which memchr finds out fastest.
    if (size < 2 || size % 2 != 0 || memchr(input, 0, size) == nullptr)
        return 0;
    size_t low = 0, high = 0;
    for (size_t i = 0; i < size; i += 2) {
        low += input[i] == 0;
        high += input[i + 1] == 0;
    }
    const size_t units = size / 2;
    if (low == 0 && high * 2 > units)
        return 1;
    if (high == 0 && low * 2 > units)
        return 2;
    return 0;
}

// 1 when the bytes are UTF-8 as RFC 3629 has it: no overlong form, no
// surrogate, nothing past U+10FFFF.
int is_utf8(const unsigned char *s, size_t size)
{
    size_t i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        size_t more = 0;
        unsigned long point = 0, least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1, point = c & 0x1F, least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, point = c & 0x0F, least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, point = c & 0x07, least = 0x10000;
        } else {
            return 0;
        }
        if (size - i <= more)
            return 0;
        for (size_t k = 1; k <= more; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return 0;
            point = point << 6 | (s[i + k] & 0x3F);
        }
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return 0;
        i += more + 1;
    }
    return 1;
}

int all_ascii(const unsigned char *s, size_t size)
{
    // 32 bytes at a time: the common case is a large ASCII dump.
    size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        unsigned long long words[4];
        memcpy(words, s + i, 32);
        if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull)
            return 0;
    }
    for (; i + 8 <= size; i += 8) {
        unsigned long long word;
        memcpy(&word, s + i, 8);
        if (word & 0x8080808080808080ull)
            return 0;
    }
    for (; i < size; ++i)
        if (s[i] >= 0x80)
            return 0;
    return 1;
}

// UTF-16 units to UTF-8, into a new buffer; its size in *size. The units
// go through a small buffer a piece at a time, so that the input is held
// once beside the text; a pair's first half waits for its second.
char *utf16_to_utf8(const unsigned char *input, size_t size, int big_endian, size_t *out_size)
{
    const size_t units = size / 2;
    char *utf8 = static_cast<char *>(malloc(units * 3 + 1));
    if (utf8 == nullptr)
        return nullptr;
    const size_t PIECE = 4096;
    wchar_t wide[PIECE + 1];
    size_t done = 0, written = 0;
    while (done < units) {
        size_t n = units - done < PIECE ? units - done : PIECE;
        for (size_t i = 0; i < n; ++i) {
            const unsigned first = input[2 * (done + i)], second = input[2 * (done + i) + 1];
            wide[i] = static_cast<wchar_t>(big_endian ? first << 8 | second : second << 8 | first);
        }
        const unsigned last = static_cast<unsigned>(wide[n - 1]) & 0xFFFF;
        if (done + n < units && n > 1 && last >= 0xD800 && last < 0xDC00)
            --n;
        written += utf8_from_utf16(wide, n, utf8 + written);
        done += n;
    }
    utf8[written] = '\0';
    *out_size = written;
    // What UTF-8 did not use goes back, where its pages were never touched.
    char *fitted = static_cast<char *>(realloc(utf8, written + 1));
    return fitted != nullptr ? fitted : utf8;
}

// Twice the room for a text's lines, or the first.
int lines_grow(Text *text, size_t *room)
{
    const size_t grown = *room < 1024 ? 1024 : *room * 2;
    if (grown > static_cast<size_t>(-1) / 2 / sizeof(Line))
        return 0;
    Line *lines = static_cast<Line *>(realloc(text->lines, grown * sizeof(Line)));
    if (lines == nullptr)
        return 0;
    text->lines = lines;
    *room = grown;
    return 1;
}

}  // namespace

int decode_input(Bytes *input, Text *text, char *why, size_t room)
{
    text->data = nullptr;
    text->lines = nullptr;
    text->count = 0;
    text->empty = 0;
    text->single_byte = 0;
    text->ascii = 0;
    // The text is decoded where it was read, so that it is held once.
    Bytes held = *input;
    *input = Bytes{nullptr, 0, 0};
    unsigned char *bytes = held.data;
    size_t size = held.size, skip = 0;
    size_t length = 0;
    int utf16 = 0;  // 1 LE, 2 BE
    const char *marked = "";
    if (size >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        skip = 3, marked = " with a byte-order mark";
    } else if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        skip = 2, utf16 = 1, marked = " with a byte-order mark";
    } else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        skip = 2, utf16 = 2, marked = " with a byte-order mark";
    } else {
        utf16 = utf16_by_nuls(bytes, size);
    }
    size -= skip;
    if (utf16 != 0) {
        if (size % 2 != 0) {
            free(bytes);
            snprintf(why, room, "the text is UTF-16 by its %s, but holds an odd number of bytes",
                     *marked ? "byte-order mark" : "NULs");
            return -1;
        }
        text->data = utf16_to_utf8(bytes + skip, size, utf16 == 2, &length);
        free(bytes);
        if (text->data == nullptr)
            return 0;
        text->encoding = utf16 == 1 ? (*marked ? "UTF-16 LE with a byte-order mark" : "UTF-16 LE")
                                    : (*marked ? "UTF-16 BE with a byte-order mark" : "UTF-16 BE");
    } else {
        // An empty file's bytes may be no pointer at all.
        if (size > 0 && memchr(bytes + skip, 0, size) != nullptr) {
            free(bytes);
            snprintf(why, room, "the file holds NUL bytes where no text has them: it is no text");
            return -1;
        }
        held.data = bytes, held.size = skip + size;
        if (!bytes_reserve(&held, 1)) {
            free(held.data);
            return 0;
        }
        text->data = reinterpret_cast<char *>(held.data);
        if (skip > 0)
            memmove(text->data, text->data + skip, size);
        length = size;
        const unsigned char *decoded = held.data;
        if (all_ascii(decoded, size)) {
            text->encoding = *marked ? "UTF-8 with a byte-order mark" : "ASCII";
            text->ascii = 1;
        } else if (is_utf8(decoded, size)) {
            text->encoding = *marked ? "UTF-8 with a byte-order mark" : "UTF-8";
        } else {
            text->encoding = "a single-byte code page";
            text->single_byte = 1;
        }
    }
    // A Ctrl-Z ends the text only where nothing but line ends follows it.
    char *z = static_cast<char *>(memchr(text->data, CTRL_Z, length));
    if (z != nullptr) {
        for (const char *after = z + 1; after < text->data + length; ++after) {
            if (*after != '\r' && *after != '\n') {
                size_t line = 1;
                for (const char *c = text->data; c < z; ++c)
                    line += *c == '\n' || (*c == '\r' && c[1] != '\n');
                snprintf(why, room, "line %zu: a Ctrl-Z with more text after it", line);
                return -1;
            }
        }
        length = static_cast<size_t>(z - text->data);
    }
    text->data[length] = '\0';
    text->empty = length == 0;
    // Lines end at LF, CR LF or CR; without a CR, memchr finds them. A
    // line of nothing but blanks is no line of any kind, and is not kept:
    // a file of them would take many times its size. The room for the
    // lines kept doubles as they come; what it leaves over is never
    // touched, and so takes no memory.
    const int has_cr = memchr(text->data, '\r', length) != nullptr;
    size_t kept_room = 0, number = 0, start = 0;
    while (start <= length) {
        size_t i = start;
        if (has_cr) {
            while (i < length && text->data[i] != '\n' && text->data[i] != '\r')
                ++i;
        } else {
            const char *lf = static_cast<const char *>(memchr(text->data + start, '\n', length - start));
            i = lf != nullptr ? static_cast<size_t>(lf - text->data) : length;
        }
        ++number;
        const Line line = line_of(text->data + start, i - start, number);
        if (trimmed(line).length > 0) {
            if (text->count == kept_room && !lines_grow(text, &kept_room))
                return 0;
            text->lines[text->count++] = line;
        }
        if (i < length && text->data[i] == '\r' && text->data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (text->lines == nullptr && !lines_grow(text, &kept_room))
        return 0;
    return 1;
}

int decode_text(const unsigned char *input, size_t size, Text *text, char *why, size_t room)
{
    Bytes copy{nullptr, 0, 0};
    if (!bytes_append(&copy, input, size)) {
        *text = Text{nullptr, nullptr, 0, "", 0, 0, 0};
        return 0;
    }
    return decode_input(&copy, text, why, room);
}

void text_free(Text *text)
{
    free(text->data);
    free(text->lines);
    text->data = nullptr;
    text->lines = nullptr;
}
