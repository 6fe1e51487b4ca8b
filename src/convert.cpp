#include "convert.hpp"

#include <cstdio>

#include "platform.hpp"
#include "textread.hpp"

int hex_digit_value(char c)
{
    // Signed on purpose: codes 0x80 to 0xFF are negative, so a byte whose low
    // seven bits spell a digit is still no digit.
    const signed char code = static_cast<signed char>(c);
    if (code >= 0x30 && code <= 0x39)
        return code - 0x30;
    if (code >= 0x61 && code <= 0x66)
        return code - 0x57;
    if (code >= 0x41 && code <= 0x46)
        return code - 0x37;
    return 0;
}

static const char WRITE_FAILED[] = "\n\nError: file write failed!";
static const char READ_FAILED[] = "\n\nError: file read failed!";

// Opens the input for reading; a directory counts as a file that cannot be
// opened, as it does on Windows.
static FILE *open_input(const char *path)
{
    FILE *in = fopen(path, "rb");
    if (in != nullptr && is_directory(in)) {
        fclose(in);
        return nullptr;
    }
    return in;
}

// Prints "\rWriting : %-4.4X" for a counter below 0x10000, without the cost
// of the general formatter on every pair.
static void show_progress(int count)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    char display[] = "\rWriting : 0000";
    char *digit = display + sizeof display - 1;
    for (int shift = 0; shift < 16; shift += 4)
        *--digit = DIGITS[(count >> shift) & 0xF];
    write_text(display, sizeof display - 1, stdout);
}

// The loop proper: one progress display before every read attempt, then one
// pair in, one byte out.  Returns 0 when a write failed.
static int convert_pairs(FILE *in, FILE *out)
{
    // No end-of-file test here: the look-ahead after a final CR may already have
    // met the end, and the read attempt that finds it still gets its display.
    for (int count = 0; count < MAX_OUTPUT_BYTES && !ferror(in); ++count) {
        show_progress(count);
        const int high = read_text_char(in);
        if (high == EOF)
            break;
        const int low = read_text_char(in);
        if (low == EOF)
            break;
        const int byte = (hex_digit_value(static_cast<char>(high)) * 16 +
                          hex_digit_value(static_cast<char>(low))) & 0xFF;
        if (write_byte(byte, out) == EOF)
            return 0;
    }
    return 1;
}

int convert_hex_file(const char *input_path, const char *output_path)
{
    FILE *in = open_input(input_path);
    if (in == nullptr) {
        printf("\nError: file '%s' open failed!\n", input_path);
        return 0;
    }
    // Checked before the output is opened, since opening it empties it.
    if (is_same_file(in, output_path)) {
        printf("\nError: file '%s' is the input file!\n", output_path);
        fclose(in);
        return 0;
    }
    FILE *out = fopen(output_path, "wb");
    if (out == nullptr) {
        printf("\nError: file '%s' create failed!", output_path);
        fclose(in);
        return 0;
    }

    int written = convert_pairs(in, out);
    if (!written)
        fputs(WRITE_FAILED, stdout);
    if (ferror(in))
        fputs(READ_FAILED, stdout);
    // Most write failures show only when the buffer reaches the file, so
    // closing is part of writing.
    if (fclose(out) != 0 && written)
        fputs(WRITE_FAILED, stdout);
    fputs("\n", stdout);
    fclose(in);
    return 1;
}
