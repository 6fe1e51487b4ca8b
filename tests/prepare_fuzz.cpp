// libFuzzer target: every reader of orvalinth-prepare on arbitrary bytes.
// None may crash or leak; each reading that holds is written as the program
// writes it, which must be digit pairs and nothing else, and that output
// read again as bare hex must give the very same bytes. A reading of more
// than 1 MiB (a * line or a gap may fill up to 64 MiB) is left at its
// reading, so that one input never takes seconds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "prepare.hpp"

namespace {

const size_t ROUND_TRIP_LIMIT = 1 << 20;

// The bytes again from what write_pairs wrote of them.
void check_round_trip(const Bytes &bytes)
{
    char *written = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&written, &size);
    if (out == nullptr || !write_pairs(out, bytes.data, bytes.size) || fclose(out) != 0)
        abort();
    if (size != bytes.size * 2)
        abort();
    for (size_t i = 0; i < size; ++i)
        if (hex_value(written[i]) < 0)
            abort();
    Text again;
    char why[512];
    if (bytes.size > 0) {
        if (decode_text(reinterpret_cast<const unsigned char *>(written), size, &again, why,
                        sizeof why) != 1)
            abort();
        Reading reading{};
        const Choice none{nullptr, 0, 0};
        if (read_bare_hex(&again, &none, &reading, why, sizeof why) != HOLDS ||
            reading.bytes.size != bytes.size || memcmp(reading.bytes.data, bytes.data, bytes.size) != 0)
            abort();
        bytes_free(&reading.bytes);
        text_free(&again);
    }
    free(written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Text text;
    char why[512];
    if (decode_text(data, size, &text, why, sizeof why) == 1) {
        for (size_t k = 0; k < KIND_COUNT; ++k) {
            Reading reading{};
            const Choice none{nullptr, 0, 0};
            if (KINDS[k].read(&text, &none, &reading, why, sizeof why) == HOLDS &&
                reading.bytes.size <= ROUND_TRIP_LIMIT)
                check_round_trip(reading.bytes);
            bytes_free(&reading.bytes);
        }
    }
    text_free(&text);
    return 0;
}
