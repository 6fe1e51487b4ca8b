// A .reg export of regedit: its hex: and hex(N): values, each perhaps
// continued over lines that end in a backslash. The file must open with
// regedit's heading; every pair of a value is two digits, commas between.

#include <cstdio>
#include <cstring>

#include "values.hpp"

namespace {

int is_heading(Line line)
{
    return starts_with(line, "Windows Registry Editor Version 5.00") || starts_with(line, "REGEDIT4");
}

// The = after a value's name, which may be quoted and hold = itself, and
// \" for a quote; nullptr for a line with none.
const char *name_end(Line line)
{
    size_t k = 0;
    if (line.length > 0 && line.text[0] == '"') {
        for (k = 1; k < line.length && line.text[k] != '"'; ++k)
            k += line.text[k] == '\\';
        k = k < line.length ? k + 1 : 0;  // a quote left open: the first = then
    }
    return static_cast<const char *>(memchr(line.text + k, '=', line.length - k));
}

}  // namespace

Verdict read_reg_export(const Text *text, const Choice *choice, Reading *reading, char *why,
                        size_t room)
{
    Line raw;  // blank lines are passed: the first is the heading
    const int any = first_line(text, &raw);
    if (!any || !is_heading(trimmed(raw))) {
        snprintf(why, room,
                 "line %zu: not regedit's heading, \"Windows Registry Editor Version 5.00\" or "
                 "REGEDIT4",
                 any ? static_cast<size_t>(raw.number) : static_cast<size_t>(1));
        return DOES_NOT_APPLY;
    }
    Values values;
    values_init(&values);
    Verdict verdict = HOLDS;
    size_t lines = 1;
    while (verdict == HOLDS && next_line(text, &raw)) {
        ++lines;
        const Line line = trimmed(raw);
        if (line.length > 0 && line.text[0] == '[')
            continue;  // a key
        // "NAME"=hex:.. or @=hex(N):..
        const char *eq = name_end(line);
        if (eq == nullptr)
            continue;
        const char *value = eq + 1;
        const char *end = line.text + line.length;
        if (static_cast<size_t>(end - value) < 4 || strncmp(value, "hex", 3) != 0)
            continue;
        value += 3;
        if (*value == '(') {
            while (value < end && *value != ')')
                ++value;
            ++value;
        }
        if (value >= end || *value != ':')
            continue;
        ++value;
        Line name = line_of(line.text, static_cast<size_t>(eq - line.text), line.number);
        if (name.length >= 2 && name.text[0] == '"' && name.text[name.length - 1] == '"')
            ++name.text, name.length -= 2;
        // The pairs, over the lines a backslash continues onto.
        size_t spans = 1;  // the lines it stands on
        Bytes bytes{nullptr, 0, 0};
        Line part = line_of(value, static_cast<size_t>(end - value), line.number);
        for (;;) {
            const int more = part.length > 0 && part.text[part.length - 1] == '\\';
            Line pairs = trimmed(line_of(part.text, part.length - (more ? 1 : 0), part.number));
            if (more && (pairs.length == 0 || pairs.text[pairs.length - 1] != ',')) {
                snprintf(why, room, "line %zu: a continued value must end in a comma",
                         static_cast<size_t>(part.number));
                verdict = REFUSED;
                break;
            }
            size_t widths = 0, last = 0, tokens = 0;
            for (size_t k = 0; k < pairs.length && verdict == HOLDS; ++k)
                if (pairs.text[k] != ',' && hex_value(pairs.text[k]) < 0)
                    verdict = REFUSED;
            const int hex = verdict == HOLDS && pairs.length > 0
                                ? bare_hex_line(pairs, &bytes, &widths, &last, &tokens)
                                : 1;
            if (hex < 0) {
                verdict = NO_MEMORY;
                break;
            }
            if (verdict != HOLDS || hex == 0 || (tokens > 0 && (last != 2 || (tokens > 1 && widths != 2)))) {
                snprintf(why, room, "line %zu: not pairs of digits with commas between",
                         static_cast<size_t>(part.number));
                verdict = REFUSED;
                break;
            }
            if (!more)
                break;
            if (!next_line(text, &raw)) {
                snprintf(why, room, "line %zu: continued onto a line the file does not have",
                         static_cast<size_t>(part.number));
                verdict = REFUSED;
                break;
            }
            ++lines, ++spans;
            part = trimmed(raw);
        }
        if (verdict == HOLDS && !values_add(&values, name.text, name.length, line.number, &bytes, spans))
            verdict = NO_MEMORY;
        bytes_free(&bytes);
    }
    if (verdict == HOLDS && values.count == 0)
        snprintf(why, room, "no value of hex: or hex(N): under regedit's heading");
    if (verdict == HOLDS)
        verdict = values_choose(&values, choice, "registry value", reading, why, room);
    if (verdict == HOLDS) {
        reading->kind = "a .reg export";
        reading->left_out = lines - values.lines[values.picked];
        reading->left_out_why = "the heading, the keys and the other values";
    }
    values_free(&values);
    return verdict;
}
