#ifndef ORVALINTH_PREPARE_LIMITS_HPP
#define ORVALINTH_PREPARE_LIMITS_HPP

// What orvalinth-prepare takes at most, each past any real dump for a
// converter of 1 KiB; past one, the input is refused, never cut. The
// messages print these, and the manual and the tests state the same.

#include <cstddef>

// The input file's size (at most three halves of it once UTF-16 is decoded,
// which keeps every place in the text within 32 bits).
const size_t MAX_INPUT = 256u << 20;
// The bytes that * lines may stand for, in all.
const unsigned long long MAX_FILLED = 64ull << 20;
// The span of a firmware image, from its lowest address to its end.
const unsigned long long MAX_IMAGE = 64ull << 20;
// The named values (keys, arrays, registry values, checksums) in one file.
const size_t MAX_VALUES = 64;

#endif
