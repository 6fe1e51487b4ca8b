#ifndef ORVALINTH_PREPARE_HPP
#define ORVALINTH_PREPARE_HPP

// orvalinth-prepare: what its readers share. The input is decoded once into
// lines of UTF-8 (text.cpp); each reader then tries its kind on the whole
// text and either proves its reading, says it does not apply, or refuses,
// naming the line that breaks it.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A growing run of bytes; size and room count bytes.
struct Bytes {
    unsigned char *data;
    size_t size;
    size_t room;
};

// Room for `more` bytes after the size; 0 when memory ran out. Asked on
// every line, so the check inlines and only the growing does not.
int bytes_grow(Bytes *bytes, size_t more);
inline int bytes_reserve(Bytes *bytes, size_t more)
{
    return more <= bytes->room - bytes->size || bytes_grow(bytes, more);
}
int bytes_append(Bytes *bytes, const unsigned char *from, size_t count);
void bytes_free(Bytes *bytes);
// 1 when both hold the same bytes.
int bytes_equal(const Bytes &a, const Bytes &b);

// A line of the text, as the readers walk them: the text is at most three
// halves of MAX_INPUT bytes, and so are its length and its count of lines.
struct Line {
    const char *text;  // not NUL-terminated
    uint32_t length;   // without its line end
    uint32_t number;   // from 1
};
inline Line line_of(const char *text, size_t length, size_t number)
{
    return Line{text, static_cast<uint32_t>(length), static_cast<uint32_t>(number)};
}

// Nothing is kept for each line, which for a file of short lines would
// take many times its size: a bit for each character marks the line ends,
// to each of which an LF was turned. The last line ends at the text's NUL.
struct Text {
    char *data;            // the decoded text, UTF-8 or the single-byte page's bytes
    size_t size;           // without the NUL after it
    uint64_t *ends;        // bit i % 64 of ends[i / 64]: a line ends at data[i]
    const char *encoding;  // as the report names it
    int single_byte;       // 1 when a character is a byte of an unknown code page
    int ascii;             // 1 when every character is one byte below 0x80
    int empty;             // 1 when there is no character at all, not even a line end
};

// The input's bytes as text: the encoding from its byte-order mark, from
// where its NULs stand, or from whether it is UTF-8; CR LF, LF and CR each
// end a line, and a Ctrl-Z ends the text. 0 when memory ran out, -1 when
// the bytes are no text (NULs where UTF-16 would not have them, or UTF-16
// that does not decode); `why` then says so.
int decode_text(const unsigned char *input, size_t size, Text *text, char *why, size_t room);
// The same, decoding the input where it stands: its buffer becomes the
// text's, or is freed, and `input` is left empty.
int decode_input(Bytes *input, Text *text, char *why, size_t room);
void text_free(Text *text);

// What a reader found.
struct Reading {
    const char *kind;  // "xxd dump", "Intel HEX", ...: how the report names it
    Bytes bytes;
    size_t left_out;      // lines that held no bytes (headers, declarations)
    const char *left_out_why;
    size_t filled;        // bytes filled in: * lines, gaps between records
    char detail[200];     // one more line for the report, or ""
};

// What a reader says of the text.
enum Verdict { DOES_NOT_APPLY = 0, HOLDS = 1, REFUSED = -1, NO_MEMORY = -2 };

// Picks one value where a file holds several (a key, a .reg value, a file
// of a checksum list); null to take the only one.
struct Choice {
    const char *name;
    int file_order;  // runs of 4, 8 or 16 digits are bytes in file order, not words
    int partial;     // a dump may start past address 0: it is of part of a file
};

// Each reader: HOLDS with `reading` filled in; REFUSED with `why` naming
// the line; DOES_NOT_APPLY when the text is not of its kind at all.
typedef Verdict (*Reader)(const Text *text, const Choice *choice, Reading *reading, char *why,
                          size_t room);

// Every kind, by the word --kind takes (kinds.cpp).
struct Kind {
    const char *name;
    Reader read;
};
const size_t KIND_COUNT = 8;
extern const Kind KINDS[KIND_COUNT];

Verdict read_bare_hex(const Text *, const Choice *, Reading *, char *, size_t);
Verdict read_address_dump(const Text *, const Choice *, Reading *, char *, size_t);
Verdict read_intel_hex(const Text *, const Choice *, Reading *, char *, size_t);
Verdict read_s_records(const Text *, const Choice *, Reading *, char *, size_t);
Verdict read_c_array(const Text *, const Choice *, Reading *, char *, size_t);
Verdict read_reg_export(const Text *, const Choice *, Reading *, char *, size_t);
Verdict read_key_values(const Text *, const Choice *, Reading *, char *, size_t);
Verdict read_checksum_lines(const Text *, const Choice *, Reading *, char *, size_t);

// Firmware records place their data at addresses; the image is the bytes
// from the lowest address to the end of the highest, gaps filled with 00, as
// objcopy -O binary makes it (image.cpp).
struct Piece {
    unsigned long long address;
    size_t at;      // where its data stands in Image::data
    size_t length;
    size_t line;
};
// While the records come in rising order, each is laid out as it comes,
// and no piece is kept for it; one that comes out of order has the records
// read again, each kept as a piece and laid out at the end.
struct Image {
    Bytes data;
    Piece *pieces;
    size_t count;
    size_t room;
    int in_order;    // laid out as they come: data is the image so far
    int again;       // one came out of order: read them again, kept
    unsigned long long start, end, gaps;
};
int image_add(Image *image, unsigned long long address, const unsigned char *data,
              size_t length, size_t line);
// Lays the pieces out in `reading`; REFUSED where two overlap or the image
// would be too large.
Verdict image_build(Image *image, Reading *reading, char *why, size_t room);
void image_free(Image *image);
// The records read by `pass`, in order if they come so, else again, and
// laid out in `reading`.
Verdict read_image(const Text *text, Verdict (*pass)(const Text *, Image *, char *, size_t),
                   Reading *reading, char *why, size_t room);

// Small helpers of the readers (scan.cpp).
// The value of a hex digit, 0 to 15, or -1: a lookup (scan.cpp).
extern const signed char HEX_VALUES[256];
inline int hex_value(char c)
{
    return HEX_VALUES[static_cast<unsigned char>(c)];
}
inline int is_blank(char c)  // space or tab
{
    return c == ' ' || c == '\t';
}
// What a place of a line is, to a reader of digits and blanks: a digit, a
// space or a tab, each its own bit, or 0 for anything else.
struct Places {
    unsigned char of[256];
};
constexpr Places places_of()
{
    Places p{};
    for (int c = '0'; c <= '9'; ++c)
        p.of[c] = 1;
    for (int c = 'a'; c <= 'f'; ++c)
        p.of[c] = p.of[c - 'a' + 'A'] = 1;
    p.of[static_cast<unsigned char>(' ')] = 2;
    p.of[static_cast<unsigned char>('\t')] = 4;
    return p;
}
inline constexpr Places PLACES = places_of();
// Whether line b is laid out as line a: as long, a hex digit in both at
// each place or the same blank, nothing else. A reader's view of a line of
// digits and blanks rests on nothing more, so b is taken as a was, at a
// look: the lines of a dump differ only in their digits. From the end,
// where a text column differs at once.
inline int laid_out_alike(Line a, Line b)
{
    if (a.length != b.length)
        return 0;
    for (size_t k = a.length; k-- > 0;)
        if ((PLACES.of[static_cast<unsigned char>(a.text[k])] &
             PLACES.of[static_cast<unsigned char>(b.text[k])]) == 0)
            return 0;
    return 1;
}
// The line without the blanks around it.
inline Line trimmed(Line line)
{
    while (line.length > 0 && is_blank(line.text[0]))
        ++line.text, --line.length;
    while (line.length > 0 && is_blank(line.text[line.length - 1]))
        --line.length;
    return line;
}
// The first line end from data[at] on: an LF, or the text's end, whose
// NUL is marked as one too, so that the search needs no bound.
inline size_t line_end_from(const Text *text, size_t at)
{
    size_t word = at / 64;
    const uint64_t here = text->ends[word] >> (at % 64);
    if (here != 0)
        return at + static_cast<size_t>(__builtin_ctzll(here));
    while (text->ends[++word] == 0) {
    }
    return word * 64 + static_cast<size_t>(__builtin_ctzll(text->ends[word]));
}
// The first line not blank from `from`, a line's start, numbered `number`:
// 1 with it in *line, 0 when the text ends first.
inline int line_from(const Text *text, const char *from, size_t number, Line *line)
{
    size_t at = static_cast<size_t>(from - text->data);
    while (at <= text->size) {
        const size_t end = line_end_from(text, at);
        // A line of nothing but blanks is no line of any kind: past those
        // it starts with, something stands.
        const char *c = text->data + at, *stop = text->data + end;
        if (c < stop && !is_blank(*c)) {
            *line = line_of(c, end - at, number);
            return 1;
        }
        if (c == stop) {
            // Empty lines, each an end where it starts: as many as the
            // marks from here on in this word run unbroken, at a look; a
            // word of them all, from its first place, is 64.
            const uint64_t rest = ~(text->ends[at / 64] >> (at % 64));
            const size_t empty = rest == 0 ? 64 : static_cast<size_t>(__builtin_ctzll(rest));
            at += empty;
            number += empty;
            continue;
        }
        while (c < stop && is_blank(*c))
            ++c;
        if (c < stop) {
            *line = line_of(text->data + at, end - at, number);
            return 1;
        }
        at = end + 1;
        ++number;
    }
    return 0;
}
// The characters a reader's line may start with, 1 for each.
struct Starts {
    unsigned char has[256];
};
// The letters and those of `more`.
constexpr Starts letters_and(const char *more)
{
    Starts s{};
    for (int c = 'a'; c <= 'z'; ++c)
        s.has[c] = s.has[c - 'a' + 'A'] = 1;
    for (; *more != '\0'; ++more)
        s.has[static_cast<unsigned char>(*more)] = 1;
    return s;
}
// A name's characters, letters, digits and _, as isalnum and _ are in the
// C locale: looked up, with no call a character.
constexpr Starts NAME_CHARS = letters_and("0123456789_");
// The first line whose first character past its blanks is one of
// `starts`, from the line after *line on, or from the first with `after`
// 0: 1 with it in *line, 0 when none. Where few lines can be a reader's,
// it finds them without walking the rest.
int line_starting(const Text *text, const Starts &starts, int after, Line *line);
// 1 when one of `chars` stands anywhere in the text: a reader whose every
// line needs one says at once that no line is of its kind.
int text_holds_any(const Text *text, const char *chars);
inline int first_line(const Text *text, Line *line)
{
    return line_from(text, text->data, 1, line);
}
// The line not blank after *line, as first_line or next_line gave it.
inline int next_line(const Text *text, Line *line)
{
    const char *end = line->text + line->length;
    return *end == '\n' && line_from(text, end + 1, line->number + 1, line);
}

int starts_with(const Line &line, const char *prefix);
// 1 when the n characters are hex digits, and there is one at least.
int is_hex_run(const char *s, size_t n);
// The number the digits spell in `base` (16, 10 or 8); 0 where one is no
// digit of that base, or the number would not fit.
int number_in_base(const char *digits, size_t count, unsigned base, unsigned long long *value);
// Appends the bytes of `count` hex digits at `digits` (count even).
int append_hex_digits(Bytes *bytes, const char *digits, size_t count);
// Bare hex in `line`: each byte as two digits, with any of these before it
// or between bytes: blanks, ',', ':', '-', "0x", "\x", '$', '%', or an 'h'
// after it. 1 with the bytes appended, 0 when the line is not that; the
// digits of one token must be whole bytes.
// The bytes of a record's digits, at most `room`; -1 where the digits are not
// whole pairs of hex digits or more than room bytes.
long record_bytes(const char *digits, size_t count, unsigned char *out, size_t room);

// Writes the digit pairs of the bytes, lower case, nothing else; 0 when a
// write failed.
int write_pairs(FILE *out, const unsigned char *bytes, size_t count);

// token_digits is the width of every token but the last (MIXED where they
// differ), last_digits the last one's. -1 when memory ran out.
const size_t MIXED = static_cast<size_t>(-1);

// The shape of bare hex on one line: its tokens' widths in digits (middle:
// of all between the first and the last, MIXED where they differ, 0 where
// there are none) and what stands between them (' ' blanks, a separator,
// 'j' a mark straight after the token before); one kind a line.
struct BareShape {
    size_t tokens;
    size_t first;
    size_t middle;
    size_t last;
    char gap;
};
int bare_hex_shape(Line line, Bytes *bytes, BareShape *shape);
int bare_hex_line(Line line, Bytes *bytes, size_t *token_digits, size_t *last_digits,
                  size_t *tokens);

#endif
