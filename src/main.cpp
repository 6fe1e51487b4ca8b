// orvalinth: turns a text file of hexadecimal digit pairs into the bytes
// they spell.

#include <cstdio>

#include "convert.hpp"
#include "platform.hpp"

static const char USAGE[] = "\nusage: orvalinth <input-filename> <output-filename>\n\n";
// Scripts match the banner byte for byte, so its v1.01 stays as it was
// first printed; the release's own version is in the package and, on
// Windows, in the version block.
static const char BANNER[] = "ORVALINTH - ASCII Hex to Binary Convertor - v1.01\n"
                             "Writes each pair of hex digits as one byte, 1024 bytes at most.\n"
                             "\n";

static int run(int argc, char **argv)
{
    if (!prepare_standard_streams())
        return 1;
    make_console_immediate();
    int status = 0;
    if (argc != 3) {
        print_text(USAGE);
        status = 1;
    } else {
        print_text(BANNER);
        const int converted = convert_hex_file(argv[1], argv[2]);
        if (converted > 0)
            print_text("\nDone...\n");
        // A name the console refused is console text lost.
        if (converted < 0)
            status = 1;
    }
    // Messages lost on the way to standard output are a failure too: with
    // nowhere left to say so, the exit status tells.  What is left is flushed
    // and checked before the close, which need not report it.
    int lost = stream_failed(stdout);
    lost |= fflush(stdout) != 0;
    lost |= fclose(stdout) != 0;
    if (lost)
        status = 1;
    return status;
}

#ifdef _WIN32
// Windows hands the arguments over in UTF-16 as the system holds them; the
// ANSI ones would have every character its code page lacks squeezed into a
// look-alike, which can name another file.
int wmain(int argc, wchar_t **argv)
{
    return run_with_utf8_arguments(argc, argv, run);
}
#else
int main(int argc, char **argv)
{
    return run(argc, argv);
}
#endif
