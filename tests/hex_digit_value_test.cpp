#include <gtest/gtest.h>

#include "convert.hpp"

namespace {

struct Digit {
    unsigned char code;
    int value;
};

// Each range's ends and neighbours, letters past f, white space, NUL, and
// high bytes whose low seven bits would spell a digit or a letter.
const Digit DIGITS[] = {
    {0x30, 0},  {0x35, 5},  {0x39, 9},  {0x41, 10}, {0x46, 15}, {0x61, 10}, {0x66, 15},
    {0x2F, 0},  {0x3A, 0},  {0x40, 0},  {0x47, 0},  {0x60, 0},  {0x67, 0},  {'g', 0},
    {'G', 0},   {' ', 0},   {'\t', 0},  {0x0A, 0},  {0x0D, 0},  {0x00, 0},  {0x1A, 0},
    {0x7F, 0},  {0x80, 0},  {0xB0, 0},  {0xB9, 0},  {0xC1, 0},  {0xC6, 0},  {0xE1, 0},
    {0xE6, 0},  {0xFF, 0},
};

TEST(HexDigitValue, Table)
{
    for (const Digit &d : DIGITS)
        EXPECT_EQ(hex_digit_value(static_cast<char>(d.code)), d.value)
            << "code 0x" << std::hex << int(d.code);
}

TEST(HexDigitValue, EveryCodeGivesAFourBitValue)
{
    for (int code = 0; code < 256; ++code) {
        const int value = hex_digit_value(static_cast<char>(code));
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 15);
    }
}

}  // namespace
