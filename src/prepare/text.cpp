// The input as lines of text, whatever the editor or shell that saved it:
// UTF-8 with or without its mark, UTF-16 either way round (marked, or shown
// by where its NULs stand), or a single-byte code page; CR LF, LF or CR at
// line ends, and perhaps a Ctrl-Z after the last.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A bit for each LF among 64 characters, as line_end_from reads them.
uint64_t line_ends_of(const unsigned char *s)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 16 * k));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)));
        bits |= static_cast<uint64_t>(mask) << (16 * k);
    }
    return bits;
#else
    // Eight at a time: a byte's top bit set where it is an LF, then the
    // eight top bits gathered into one byte, the first character's lowest.
    const uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) {
        uint64_t word;
        memcpy(&word, s + 8 * k, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        const uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Aull;
        const uint64_t zero = ~(((x & LOW7) + LOW7) | x) & ~LOW7;
        bits |= ((zero >> 7) * 0x0102040810204080ull) >> 56 << (8 * k);
    }
    return bits;
#endif
}

// The bits of every LF, and of the NUL after the text: one pass, so that
// each reader's walk of the lines finds each end at a look.
int mark_line_ends(Text *text)
{
    const size_t size = text->size;
    // malloc, as everything the program holds, so that the test build's
    // seam can make it fail; every word is written below.
    text->ends = static_cast<uint64_t *>(malloc((size / 64 + 1) * sizeof(uint64_t)));
    if (text->ends == nullptr)
        return 0;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text->data);
    size_t i = 0;
    for (; i + 64 <= size; i += 64)
        text->ends[i / 64] = line_ends_of(s + i);
    text->ends[size / 64] = 0;
    for (; i < size; ++i)
        text->ends[i / 64] |= static_cast<uint64_t>(s[i] == '\n') << (i % 64);
    text->ends[size / 64] |= 1ull << (size % 64);
    return 1;
}

}  // namespace

int decode_input(Bytes *input, Text *text, char *why, size_t room)
{
    text->data = nullptr;
    text->size = 0;
    text->ends = nullptr;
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
    // CR LF and CR end a line as LF does: each becomes an LF, in place, so
    // that an LF alone marks every line's end.
    if (memchr(text->data, '\r', length) != nullptr) {
        size_t kept = 0;
        for (size_t i = 0; i < length; ++i) {
            char c = text->data[i];
            if (c == '\r') {
                c = '\n';
                i += i + 1 < length && text->data[i + 1] == '\n';
            }
            text->data[kept++] = c;
        }
        length = kept;
    }
    text->data[length] = '\0';
    text->size = length;
    text->empty = length == 0;
    return mark_line_ends(text);
}

int decode_text(const unsigned char *input, size_t size, Text *text, char *why, size_t room)
{
    Bytes copy{nullptr, 0, 0};
    if (!bytes_append(&copy, input, size)) {
        *text = Text{nullptr, 0, nullptr, "", 0, 0, 0};
        return 0;
    }
    return decode_input(&copy, text, why, room);
}

void text_free(Text *text)
{
    free(text->data);
    free(text->ends);
    text->data = nullptr;
    text->ends = nullptr;
}

int line_starting(const Text *text, const Starts &starts, int after, Line *line)
{
    size_t at = 0, number = 1;
    if (after) {
        const size_t end = static_cast<size_t>(line->text + line->length - text->data);
        if (end == text->size)
            return 0;
        at = end + 1, number = line->number + 1;
    }
    for (; at <= text->size; ++number) {
        // Blanks stop at the line's end, an LF or the NUL.
        const char *c = text->data + at;
        while (is_blank(*c))
            ++c;
        const size_t end = line_end_from(text, static_cast<size_t>(c - text->data));
        if (c < text->data + end && starts.has[static_cast<unsigned char>(*c)]) {
            *line = line_of(text->data + at, end - at, number);
            return 1;
        }
        at = end + 1;
    }
    return 0;
}

int text_holds_any(const Text *text, const char *chars)
{
    for (; *chars != '\0'; ++chars)
        if (memchr(text->data, *chars, text->size) != nullptr)
            return 1;
    return 0;
}
