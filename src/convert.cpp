#include "convert.hpp"

#include <cstdio>
#include <cstring>

#include "platform.hpp"
#include "textread.hpp"

// The rule, in its order.  Signed on purpose: codes 0x80 to 0xFF are
// negative, so a byte whose low seven bits spell a digit is still no digit.
static constexpr int digit_rule(signed char code)
{
    if (code >= 0x30 && code <= 0x39)
        return code - 0x30;
    if (code >= 0x61 && code <= 0x66)
        return code - 0x57;
    if (code >= 0x41 && code <= 0x46)
        return code - 0x37;
    return 0;
}

// The rule for every code, worked out by the compiler: a lookup is all that
// is left of it in the loop, which asks it twice a pair.
struct DigitValues {
    unsigned char of[256];
};

static constexpr DigitValues tabulate_digit_rule()
{
    DigitValues values{};
    for (int code = 0; code < 256; ++code)
        values.of[code] = static_cast<unsigned char>(digit_rule(static_cast<signed char>(code)));
    return values;
}

static constexpr DigitValues DIGIT_VALUES = tabulate_digit_rule();

int hex_digit_value(char c)
{
    return DIGIT_VALUES.of[static_cast<unsigned char>(c)];
}

static const char WRITE_FAILED[] = "\n\nError: file write failed!";
static const char READ_FAILED[] = "\n\nError: file read failed!";

// Opens the input for reading; a directory counts as a file that cannot be
// opened, as it does on Windows, and so does one that may be a directory.
static FILE *open_input(const char *path)
{
    FILE *in = open_file(path, "rb");
    if (in != nullptr && is_directory(in) != 0) {
        fclose(in);
        return nullptr;
    }
    return in;
}

// "\rWriting : %-4.4X" for a counter below 0x10000, without the cost of the
// general formatter on every pair: its digits are two spellings of a byte.
static const char DISPLAY[] = "\rWriting : 0000";
static const size_t DISPLAY_LENGTH = sizeof DISPLAY - 1;

struct HexSpellings {
    char of[256][2];
};

static constexpr HexSpellings spell_every_byte()
{
    HexSpellings spellings{};
    for (int byte = 0; byte < 256; ++byte) {
        spellings.of[byte][0] = "0123456789ABCDEF"[byte >> 4];
        spellings.of[byte][1] = "0123456789ABCDEF"[byte & 0xF];
    }
    return spellings;
}

static constexpr HexSpellings HEX_SPELLINGS = spell_every_byte();

// Displays wait here while nobody watches them, so that a file or a pipe gets
// a few large writes instead of one call a pair; on a terminal each one is
// handed on at once.
struct Progress {
    char pending[4096];
    size_t used;
    int immediate;
};

static void flush_progress(Progress *progress)
{
    write_text(progress->pending, progress->used, stdout);
    progress->used = 0;
}

static void show_progress(Progress *progress, int count)
{
    if (sizeof progress->pending - progress->used < DISPLAY_LENGTH)
        flush_progress(progress);
    char *display = progress->pending + progress->used;
    memcpy(display, DISPLAY, DISPLAY_LENGTH - 4);
    memcpy(display + DISPLAY_LENGTH - 4, HEX_SPELLINGS.of[(count >> 8) & 0xFF], 2);
    memcpy(display + DISPLAY_LENGTH - 2, HEX_SPELLINGS.of[count & 0xFF], 2);
    progress->used += DISPLAY_LENGTH;
    if (progress->immediate)
        flush_progress(progress);
}

// The loop proper: one progress display before every read attempt, then one
// pair in, one byte out.  Returns 0 when a write failed.  Every display is
// handed on before it returns, ahead of any other message.
static int convert_pairs(FILE *in, FILE *out)
{
    Progress progress;
    progress.used = 0;
    progress.immediate = is_terminal(stdout);
    int written = 1;
    // No end-of-file test here: the look-ahead after a final CR may already have
    // met the end, and the read attempt that finds it still gets its display.
    // A read error met there ends the loop before another display.
    for (int count = 0; count < MAX_OUTPUT_BYTES && !stream_failed(in); ++count) {
        show_progress(&progress, count);
        const int high = read_text_char(in);
        if (high == EOF)
            break;
        const int low = read_text_char(in);
        if (low == EOF)
            break;
        const int byte = (hex_digit_value(static_cast<char>(high)) * 16 +
                          hex_digit_value(static_cast<char>(low))) & 0xFF;
        if (write_byte(byte, out) == EOF) {
            written = 0;
            break;
        }
    }
    flush_progress(&progress);
    return written;
}

// "\nError: file '<name>' <failure>", the name shown as the platform shows
// names; never a format string. 0 when the console refused the name.
static int report_file(const char *name, const char *failure)
{
    print_text("\nError: file '");
    const int shown = print_name(name);
    print_text("' ");
    print_text(failure);
    return shown;
}

int convert_hex_file(const char *input_path, const char *output_path)
{
    FILE *in = open_input(input_path);
    if (in == nullptr) {
        return report_file(input_path, "open failed!\n") ? 0 : -1;
    }
    // Checked before the output is opened, since opening it empties it.
    const int same = is_same_file(in, output_path);
    if (same > 0) {
        const int shown = report_file(output_path, "is the input file!\n");
        fclose(in);
        return shown ? 0 : -1;
    }
    // When that cannot be told, the output cannot be created safely.
    FILE *out = same == 0 ? open_file(output_path, "wb") : nullptr;
    if (out == nullptr) {
        const int shown = report_file(output_path, "create failed!");
        fclose(in);
        return shown ? 0 : -1;
    }

    int written = convert_pairs(in, out);
    if (!written)
        print_text(WRITE_FAILED);
    if (stream_failed(in))
        print_text(READ_FAILED);
    // Most write failures show only when the buffer reaches the file, so
    // closing is part of writing; and the flush is checked on its own, since
    // not every C library's fclose reports a flush that failed.
    int closed = fflush(out) == 0;
    closed &= fclose(out) == 0;
    if (!closed && written)
        print_text(WRITE_FAILED);
    print_text("\n");
    fclose(in);
    return 1;
}
