// The kinds orvalinth-prepare reads, in the order it tries them. --kind,
// the help text and the fuzz target all take them from here.

#include "prepare.hpp"

// A kind more than KIND_COUNT does not build, nor one less (below).
constexpr Kind KINDS[KIND_COUNT] = {
    {"bare", read_bare_hex},      {"dump", read_address_dump},  {"ihex", read_intel_hex},
    {"srec", read_s_records},     {"c-array", read_c_array},    {"reg", read_reg_export},
    {"key", read_key_values},     {"checksum", read_checksum_lines},
};
constexpr size_t kinds_named()
{
    size_t n = 0;
    while (n < KIND_COUNT && KINDS[n].name != nullptr)
        ++n;
    return n;
}
static_assert(kinds_named() == KIND_COUNT, "KIND_COUNT is the count of KINDS");
