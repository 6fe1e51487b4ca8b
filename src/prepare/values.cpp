// What the readers of hex inside other text share: a list of named values,
// of which the one chosen, or the only one, is taken.

#include <cstdio>
#include <cstring>

#include "values.hpp"

void values_init(Values *values)
{
    // Nothing past the count is ever read, and nothing unset would be.
    memset(values, 0, sizeof *values);
}

int values_add(Values *values, const char *name, size_t length, size_t line, Bytes *bytes,
               size_t lines)
{
    if (values->count == MAX_VALUES) {
        if (values->overflow == 0)
            values->overflow = line;
        return 1;
    }
    Value &v = values->list[values->count++];
    const size_t n = length < sizeof v.name - 1 ? length : sizeof v.name - 1;
    memcpy(v.name, name, n);
    v.name[n] = '\0';
    v.line = line;
    v.bytes = *bytes;
    *bytes = Bytes{nullptr, 0, 0};
    values->lines[values->count - 1] = lines;
    return 1;
}

Verdict values_choose(Values *values, const Choice *choice, const char *what, Reading *reading,
                      char *why, size_t room)
{
    if (values->count == 0)
        return DOES_NOT_APPLY;
    if (values->overflow != 0) {
        snprintf(why, room, "line %zu: more than %zu values, more than this reads", values->overflow,
                 MAX_VALUES);
        return REFUSED;
    }
    size_t pick = values->count;
    if (choice->name != nullptr) {
        for (size_t i = 0; i < values->count; ++i)
            if (strcmp(values->list[i].name, choice->name) == 0) {
                if (pick != values->count) {
                    snprintf(why, room, "lines %zu and %zu both hold a value named '%s'",
                             values->list[pick].line, values->list[i].line, choice->name);
                    return REFUSED;
                }
                pick = i;
            }
    } else if (values->count == 1) {
        pick = 0;
    }
    if (pick == values->count) {
        size_t used = static_cast<size_t>(snprintf(
            why, room, choice->name != nullptr ? "no %s named '%s'; it holds" : "%.0s%.0sit holds several; choose one with --name:",
            what, choice->name != nullptr ? choice->name : ""));
        for (size_t i = 0; i < values->count && used < room; ++i) {
            const size_t size = values->list[i].bytes.size;
            used += static_cast<size_t>(snprintf(why + used, room - used, " '%s' (line %zu, %zu byte%s)",
                                                 values->list[i].name, values->list[i].line, size,
                                                 size == 1 ? "" : "s"));
        }
        return REFUSED;
    }
    Value &v = values->list[pick];
    values->picked = pick;
    bytes_free(&reading->bytes);
    reading->bytes = v.bytes;
    v.bytes = Bytes{nullptr, 0, 0};
    snprintf(reading->detail, sizeof reading->detail, "the %s '%s' of line %zu", what, v.name, v.line);
    return HOLDS;
}

void values_free(Values *values)
{
    for (size_t i = 0; i < values->count; ++i)
        bytes_free(&values->list[i].bytes);
    values->count = 0;
}
