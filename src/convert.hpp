#ifndef ORVALINTH_CONVERT_HPP
#define ORVALINTH_CONVERT_HPP

// The most pairs one run converts, and so the largest output in bytes.
constexpr int MAX_OUTPUT_BYTES = 1024;

// The value 0 to 15 of one hexadecimal digit of either case; every other
// character, bytes 0x80 to 0xFF included, counts as 0.
int hex_digit_value(char c);

// Converts the hexadecimal pairs of input_path into the bytes of output_path,
// showing progress and reporting failures on standard output.  Returns 1 when
// the conversion loop ran, 0 when nothing was converted because a file could
// not be opened or the output is the input file, and -1 when besides that
// the console refused to show the file's name.
int convert_hex_file(const char *input_path, const char *output_path);

#endif
