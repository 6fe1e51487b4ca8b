/*
 * Each row's bytes go through a temporary file and back out through read_text_char, so the table
 * states what the reader must do: CR LF becomes LF, a CR alone stays, and byte 1A ends the text
 * wherever it stands.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "textread.hpp"

namespace {

// What the reader delivers for a file's bytes, up to its end of data; "!"
// marks a read error.
std::string delivered(const std::string &bytes)
{
    FILE *file = std::tmpfile();
    if (file == nullptr)
        return "no temporary file";
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    std::string text;
    // The result stays an int until it has been compared, so that byte FF, which the last row
    // expects to be delivered, is not taken for EOF.
    for (int c = read_text_char(file); c != EOF; c = read_text_char(file))
        text += static_cast<char>(c);
    if (std::ferror(file))
        text += "!";
    // The end stays the end.
    if (read_text_char(file) != EOF)
        text += "<more after the end>";
    std::fclose(file);
    return text;
}

struct Reading {
    std::string bytes;
    std::string text;
};

TEST(ReadTextChar, Table)
{
    const Reading READINGS[] = {
        {"", ""},
        {"0A1b", "0A1b"},
        {"0A\r\n1B", "0A\n1B"},
        {"\r", "\r"},
        {"a\rb", "a\rb"},
        {"\r\r\n", "\r\n"},
        {"\n\r", "\n\r"},
        {"\r\n\r\n", "\n\n"},
        {"0A\x1A" "1B", "0A"},
        {"\x1A", ""},
        {"\r\x1A\n", "\r"},
        {std::string("\0\x80\xFF", 3), std::string("\0\x80\xFF", 3)},
    };
    for (const Reading &r : READINGS)
        EXPECT_EQ(delivered(r.bytes), r.text) << "bytes: " << ::testing::PrintToString(r.bytes);
}

}  // namespace
