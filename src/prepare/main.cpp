// orvalinth-prepare: reads the hex a person holds (a dump, firmware records,
// hex inside other text) and writes only the digit pairs orvalinth reads.
// Every reader that applies must prove its reading; two that disagree, or
// one that finds its kind broken, stop the run, and OUTPUT is left as it was.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "limits.hpp"
#include "platform.hpp"
#include "prepare.hpp"

namespace {

const char PROGRAM[] = "orvalinth-prepare";
const size_t PIECE_DIGITS = 2048;
const size_t RUN_BYTES = 1024;

// The exit statuses.
const int WRITTEN = 0;
const int REFUSED_INPUT = 1;
const int UNUSABLE = 2;
const int REPORT_LOST = 3;  // OUTPUT was written; what was said of it was not

// The help, in two parts around the list of kinds.
const char USAGE[] =
    "Usage: orvalinth-prepare [OPTION]... INPUT OUTPUT\n"
    "Reads the hex in INPUT (a dump with addresses, Intel HEX or S-records, bare\n"
    "hex, or hex inside other text), proves the reading, and writes to OUTPUT\n"
    "only the digit pairs that orvalinth reads.\n"
    "\n"
    "  -k, --kind=KIND   read INPUT as KIND only:";
const char USAGE_AFTER_KINDS[] =
    "  -n, --name=NAME   take the value named NAME where INPUT holds several\n"
    "      --file-order  read runs of 4, 8 or 16 digits as bytes in file order,\n"
    "                    not as words whose byte order the text does not hold\n"
    "      --partial     read a dump of part of a file, which starts past address 0,\n"
    "                    from its first address\n"
    "  -b, --binary      write the bytes themselves to OUTPUT, any number of them,\n"
    "                    instead of digit pairs for orvalinth\n"
    "  -s, --split       make OUTPUT a new folder of pieces of 2048 digits,\n"
    "                    part0000.hex, part0001.hex, ..., one run of orvalinth each\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
#ifndef _WIN32
    "\n"
    "INPUT may be - for standard input, and OUTPUT - for standard output.\n"
#endif
    "\n"
    "Exit status: 0 when OUTPUT was written, 1 when INPUT was refused (no reading\n"
    "holds, two disagree, or a line breaks its kind), 2 for wrong arguments or a\n"
    "file that cannot be read or written, 3 when OUTPUT was written but its report\n"
    "could not be.\n";

void print_usage()
{
    fputs(USAGE, stdout);
    // The kinds after the option's words, wrapped under its text at 79.
    size_t column = strlen("  -k, --kind=KIND   read INPUT as KIND only:");
    for (size_t k = 0; k < KIND_COUNT; ++k) {
        const char *end = k + 1 == KIND_COUNT ? "" : k + 2 == KIND_COUNT ? " or" : ",";
        const size_t width = 1 + strlen(KINDS[k].name) + strlen(end);
        if (column + width > 79) {
            fputs("\n                   ", stdout);
            column = 19;
        }
        printf(" %s%s", KINDS[k].name, end);
        column += width;
    }
    fputs("\n", stdout);
    fputs(USAGE_AFTER_KINDS, stdout);
}

struct Options {
    const char *kind;
    const char *name;
    int split;
    int binary;
    int file_order;
    int partial;
    const char *input;
    const char *output;
};

void say(const char *text)
{
    fputs(text, stderr);
}

// "orvalinth-prepare: <before>'<name>'<after>", the name as the system holds it.
// Each of these ends a run that failed already, so a name the console
// refuses changes no status.
void say_about(const char *before, const char *name, const char *after)
{
    fprintf(stderr, "%s: %s'", PROGRAM, before);
    (void)print_name_to_errors(name);
    fprintf(stderr, "'%s\n", after);
}

int usage_error(const char *what, const char *arg)
{
    if (arg != nullptr)
        fprintf(stderr, "%s: %s '%s'\n", PROGRAM, what, arg);
    else
        fprintf(stderr, "%s: %s\n", PROGRAM, what);
    fprintf(stderr, "Try '%s --help' for more information.\n", PROGRAM);
    return UNUSABLE;
}

// -1 on a wrong argument (said), 0 for --help or --version (printed), 1 to run.
int parse_options(int argc, char **argv, Options *options, int *status)
{
    *options = Options{nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr};
    const char *names[2] = {nullptr, nullptr};
    int files = 0;
    int only_names = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const char **value = nullptr;
        const char *given = nullptr;
        if (only_names || arg[0] != '-' || strcmp(arg, "-") == 0) {
            if (files == 2) {
                *status = usage_error("extra operand", arg);
                return -1;
            }
            names[files++] = arg;
            continue;
        }
        if (strcmp(arg, "--") == 0) {
            only_names = 1;
        } else if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
            print_usage();
            *status = WRITTEN;
            return 0;
        } else if (strcmp(arg, "--version") == 0) {
            printf("%s %s\n", PROGRAM, ORVALINTH_VERSION);
            *status = WRITTEN;
            return 0;
        } else if (strcmp(arg, "-s") == 0 || strcmp(arg, "--split") == 0) {
            options->split = 1;
        } else if (strcmp(arg, "-b") == 0 || strcmp(arg, "--binary") == 0) {
            options->binary = 1;
        } else if (strcmp(arg, "--file-order") == 0) {
            options->file_order = 1;
        } else if (strcmp(arg, "--partial") == 0) {
            options->partial = 1;
        } else if (strncmp(arg, "--kind=", 7) == 0) {
            value = &options->kind, given = arg + 7;
        } else if (strncmp(arg, "--name=", 7) == 0) {
            value = &options->name, given = arg + 7;
        } else if (strcmp(arg, "-k") == 0 || strcmp(arg, "--kind") == 0 ||
                   strcmp(arg, "-n") == 0 || strcmp(arg, "--name") == 0) {
            value = arg[1] == 'k' || arg[2] == 'k' ? &options->kind : &options->name;
            if (i + 1 == argc) {
                *status = usage_error("option requires an argument:", arg);
                return -1;
            }
            given = argv[++i];
        } else if ((arg[1] == 'k' || arg[1] == 'n') && arg[2] != '\0') {
            value = arg[1] == 'k' ? &options->kind : &options->name, given = arg + 2;
        } else {
            *status = usage_error("unknown option", arg);
            return -1;
        }
        if (value != nullptr)
            *value = given;
    }
    if (files < 2) {
        *status = usage_error(files == 0 ? "missing INPUT and OUTPUT" : "missing OUTPUT", nullptr);
        return -1;
    }
    if (options->split && options->binary) {
        *status = usage_error("--binary and --split do not go together", nullptr);
        return -1;
    }
    if (options->kind != nullptr) {
        size_t k = 0;
        while (k < KIND_COUNT && strcmp(KINDS[k].name, options->kind) != 0)
            ++k;
        if (k == KIND_COUNT) {
            *status = usage_error("unknown kind", options->kind);
            return -1;
        }
    }
#ifdef _WIN32
    // Standard output in text mode would turn the digits' stream into CR LF
    // pieces; OUTPUT is always a named file here.
    if (strcmp(names[1], "-") == 0) {
        *status = usage_error("OUTPUT must name a file:", names[1]);
        return -1;
    }
#endif
    options->input = names[0];
    options->output = names[1];
    return 1;
}

void close_input(FILE *in)
{
    if (in != nullptr && in != stdin)
        fclose(in);
}

// The whole input, at most MAX_INPUT bytes, and its stream, still open for
// the same-file guard. 0 when it cannot be read (said); nothing is left open.
int read_input(const Options &options, Bytes *input, FILE **stream)
{
#ifdef _WIN32
    FILE *in = open_file(options.input, "rb");  // "-" is a name like any other here
#else
    FILE *in = strcmp(options.input, "-") == 0 ? stdin : open_file(options.input, "rb");
#endif
    if (in == nullptr || is_directory(in) != 0) {
        close_input(in);
        say_about("cannot open ", options.input, " for reading");
        return 0;
    }
    // Read straight into the input's own room, a piece at a time, and no
    // piece more once it is past MAX_INPUT.
    const size_t PIECE = 65536;
    size_t n = 0;
    int read = 1;
    while (read) {
        if (!bytes_reserve(input, PIECE)) {
            say("orvalinth-prepare: out of memory\n");
            read = 0;
            break;
        }
        n = fread(input->data + input->size, 1, PIECE, in);
        if (n == 0)
            break;
        input->size += n;
        if (input->size > MAX_INPUT) {
            char larger[80];
            snprintf(larger, sizeof larger, " is larger than %zu MiB, more than any dump to prepare",
                     MAX_INPUT >> 20);
            say_about("", options.input, larger);
            read = 0;
        }
    }
    if (read && ferror(in)) {
        say_about("cannot read ", options.input, "");
        read = 0;
    }
    if (!read) {
        close_input(in);
        return 0;
    }
    *stream = in;
    return 1;
}

void free_reading(Reading *reading)
{
    bytes_free(&reading->bytes);
}

// The bytes as they are, or as the digit pairs orvalinth reads.
int write_out(FILE *out, const unsigned char *bytes, size_t count, int binary)
{
    if (binary)
        return count == 0 || fwrite(bytes, 1, count, out) == count;
    return write_pairs(out, bytes, count);
}

// Into a stream open already, closed with its result checked, so that
// nothing is said of it before its last byte is out.
int write_and_close(FILE *out, const unsigned char *bytes, size_t count, int binary)
{
    int written = write_out(out, bytes, count, binary);
    written &= fflush(out) == 0;
    written &= fclose(out) == 0;
    return written;
}

// Writes a whole file or nothing: a new file in the folder of the file the
// name leads to, put in its place once complete. A device, a pipe or an
// open descriptor is written as it is; `*closed_stdout` is set when that
// closed standard output. 0 when that failed (said); the old file then stands.
int write_whole(const char *path, const unsigned char *bytes, size_t count, int binary,
                int *closed_stdout)
{
    char target[4096];
    int descriptor = -1;
    const int replace = strcmp(path, "-") == 0 ? 0 : output_target(path, target, sizeof target, &descriptor);
    if (replace < 0) {
        say_about("cannot tell what ", path, " is");
        return 0;
    }
    if (replace == 0) {
        // - and this process's own descriptors, /dev/stdout among them, are
        // written where they stand, appending where they append.
        FILE *out = nullptr;
        if (strcmp(path, "-") == 0 || descriptor == 1) {
            out = stdout;
            *closed_stdout = 1;
        } else {
            out = descriptor >= 0 ? open_descriptor(descriptor) : open_file(path, "wb");
        }
        if (out == nullptr || !write_and_close(out, bytes, count, binary)) {
            if (strcmp(path, "-") == 0)
                say("orvalinth-prepare: cannot write to standard output\n");
            else
                say_about("cannot write ", path, "");
            return 0;
        }
        return 1;
    }
    char temporary[4096];
    FILE *out = create_beside(target, temporary, sizeof temporary);
    if (out == nullptr) {
        say_about("cannot create a file beside ", path, "");
        return 0;
    }
    if (!write_out(out, bytes, count, binary)) {
        discard_beside(out, temporary);
        say_about("cannot write ", path, "");
        return 0;
    }
    const int placed = put_in_place(out, temporary, sizeof temporary, target);
    if (placed <= 0) {
        say_about(placed == 0 ? "cannot write " : "cannot put the new file in the place of ", path,
                  "");
        return 0;
    }
    return 1;
}

// The pieces into a new folder, which no earlier run can have filled.
int write_pieces(const char *folder, const unsigned char *bytes, size_t count, size_t *pieces)
{
    if (!make_folder(folder)) {
        say_about("cannot make the new folder ", folder,
                  ": it exists, or its parent does not; pieces go only into a new folder");
        return 0;
    }
    const size_t per_piece = PIECE_DIGITS / 2;
    *pieces = 0;
    char name[4096];
    for (size_t at = 0; at < count || *pieces == 0; at += per_piece) {
        snprintf(name, sizeof name, "%s/part%04zu.hex", folder, *pieces);
        const size_t n = count - at < per_piece ? count - at : per_piece;
        int closed_stdout = 0;
        if (!write_whole(name, bytes + at, n, 0, &closed_stdout)) {
            for (size_t k = 0; k < *pieces; ++k) {
                snprintf(name, sizeof name, "%s/part%04zu.hex", folder, k);
                remove_path(name);
            }
            remove_path(folder);
            return 0;
        }
        ++*pieces;
        if (count == 0)
            break;
    }
    return 1;
}

void report(const Options &options, const Text &text, const Reading &reading, size_t pieces)
{
    fprintf(stderr, "%s: read as %s, in %s\n", PROGRAM, reading.kind, text.encoding);
    const size_t bytes = reading.bytes.size;
    if (options.binary)
        fprintf(stderr, "%s: %zu byte%s, written as they are\n", PROGRAM, bytes, bytes == 1 ? "" : "s");
    else
        fprintf(stderr, "%s: %zu byte%s, %zu digits\n", PROGRAM, bytes, bytes == 1 ? "" : "s",
                bytes * 2);
    if (reading.left_out > 0)
        fprintf(stderr, "%s: left out %zu line%s: %s\n", PROGRAM, reading.left_out,
                reading.left_out == 1 ? "" : "s", reading.left_out_why);
    if (reading.detail[0] != '\0')
        fprintf(stderr, "%s: %s\n", PROGRAM, reading.detail);
    const size_t runs = (bytes + RUN_BYTES - 1) / RUN_BYTES;
    if (options.split)
        fprintf(stderr, "%s: %zu piece%s of at most 2048 digits, one run of orvalinth each\n",
                PROGRAM, pieces, pieces == 1 ? "" : "s");
    else if (runs > 1 && !options.binary)
        // Last, where a user reading the report looks.
        fprintf(stderr,
                "%s: over 1024 bytes: orvalinth converts the first 1024 alone; --binary writes all "
                "%zu, --split %zu pieces of one run each\n",
                PROGRAM, bytes, runs);
}

int run(int argc, char **argv)
{
    if (!prepare_standard_streams())
        return UNUSABLE;
    Options options;
    int status = UNUSABLE;
    if (parse_options(argc, argv, &options, &status) <= 0) {
        // Help that never reached its reader is no success.
        if (fflush(stdout) != 0 || ferror(stdout) || fclose(stdout) != 0)
            status = UNUSABLE;
        return status;
    }

    Bytes input{nullptr, 0, 0};
    FILE *in = nullptr;
    int closed_stdout = 0;
    if (!read_input(options, &input, &in)) {
        bytes_free(&input);
        return UNUSABLE;
    }
    // Whatever is written goes over OUTPUT's name, so it must not be INPUT.
    if (strcmp(options.output, "-") != 0 && is_same_file(in, options.output) != 0) {
        say_about("", options.output, " is the input file, or cannot be told apart from it");
        close_input(in);
        bytes_free(&input);
        return UNUSABLE;
    }
    close_input(in);

    Text text;
    char why[512] = "";
    const int decoded = decode_input(&input, &text, why, sizeof why);
    if (decoded <= 0) {
        text_free(&text);
        if (decoded == 0) {
            say("orvalinth-prepare: out of memory\n");
            return UNUSABLE;
        }
        say_about("", options.input, "");
        fprintf(stderr, "%s: %s\n", PROGRAM, why);
        return REFUSED_INPUT;
    }

    // Every kind is tried, or the one chosen.
    const Choice choice{options.name, options.file_order, options.partial};
    Reading readings[KIND_COUNT];
    Verdict verdicts[KIND_COUNT];
    char whys[KIND_COUNT][512];
    size_t holding = 0, refusing = 0, first = KIND_COUNT;
    int out_of_memory = 0;
    for (size_t k = 0; k < KIND_COUNT; ++k) {
        readings[k] = Reading{};
        whys[k][0] = '\0';
        verdicts[k] = DOES_NOT_APPLY;
        if (options.kind != nullptr && strcmp(options.kind, KINDS[k].name) != 0)
            continue;
        verdicts[k] = KINDS[k].read(&text, &choice, &readings[k], whys[k], sizeof whys[k]);
        if (verdicts[k] == HOLDS) {
            ++holding;
            if (first == KIND_COUNT)
                first = k;
        } else if (verdicts[k] == REFUSED) {
            ++refusing;
        } else if (verdicts[k] == NO_MEMORY) {
            out_of_memory = 1;
        }
    }
    int agree = holding > 0;
    for (size_t k = 0; k < KIND_COUNT; ++k)
        if (verdicts[k] == HOLDS && !bytes_equal(readings[k].bytes, readings[first].bytes))
            agree = 0;

    status = REFUSED_INPUT;
    Line any;
    if (out_of_memory) {
        say("orvalinth-prepare: out of memory\n");
        status = UNUSABLE;
    } else if (!first_line(&text, &any)) {
        say_about("", options.input, text.empty ? ": it holds no hex: it is empty"
                                                      : ": it holds no hex, only blank lines");
    } else if (holding == 0 || refusing > 0 || !agree) {
        // Where none applies, each says the first line it could not take.
        say_about("", options.input, holding == 0 && refusing == 0
                                          ? ": no kind of hex this reads holds for the whole file"
                                          : ":");
        for (size_t k = 0; k < KIND_COUNT; ++k) {
            if (verdicts[k] == REFUSED || (holding + refusing == 0 && whys[k][0] != '\0'))
                fprintf(stderr, "  as %s: %s\n", KINDS[k].name, whys[k]);
            else if (verdicts[k] == HOLDS)
                fprintf(stderr, "  as %s: %s, %zu byte%s%s\n", KINDS[k].name, readings[k].kind,
                        readings[k].bytes.size, readings[k].bytes.size == 1 ? "" : "s",
                        agree ? ", but another kind is broken" : ", which another reading does not give");
        }
        if (holding + refusing > 1)
            fprintf(stderr, "%s: nothing is guessed; choose one with --kind\n", PROGRAM);
    } else {
        const Reading &reading = readings[first];
        size_t pieces = 0;
        int written = 0;
        if (options.split)
            written = write_pieces(options.output, reading.bytes.data, reading.bytes.size, &pieces);
        else
            written = write_whole(options.output, reading.bytes.data, reading.bytes.size,
                                  options.binary, &closed_stdout);
        if (written) {
            report(options, text, reading, pieces);
            status = WRITTEN;
        } else {
            status = UNUSABLE;
        }
    }
    for (size_t k = 0; k < KIND_COUNT; ++k)
        free_reading(&readings[k]);
    text_free(&text);
    // A diagnostic lost on the way is a failure too; once OUTPUT stands, it
    // says only that its report is lost.
    const int said = fflush(stderr) == 0 && !ferror(stderr);
    if ((!said || (!closed_stdout && fclose(stdout) != 0)) && status == WRITTEN)
        status = REPORT_LOST;
    return status;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t **argv)
{
    char **utf8 = utf8_arguments(argc, argv);
    if (utf8 == nullptr) {
        say("orvalinth-prepare: out of memory\n");
        return UNUSABLE;
    }
    const int status = run(argc, utf8);
    free(utf8);
    return status;
}
#else
int main(int argc, char **argv)
{
    return run(argc, argv);
}
#endif
