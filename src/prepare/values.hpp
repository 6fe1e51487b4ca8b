#ifndef ORVALINTH_PREPARE_VALUES_HPP
#define ORVALINTH_PREPARE_VALUES_HPP

// Named values found inside other text (values.cpp).

#include "limits.hpp"
#include "prepare.hpp"

struct Value {
    char name[128];
    size_t line;
    Bytes bytes;
};

struct Values {
    Value list[MAX_VALUES];
    size_t lines[MAX_VALUES];  // how many lines each value's bytes stand on
    size_t count;
    size_t overflow;  // the first line of a value past MAX_VALUES, or 0
    size_t picked;    // the one values_choose took
};

// An empty list.
void values_init(Values *values);

// Takes the bytes over, which stand on `lines` lines; a value past
// MAX_VALUES is noted, and refused when one is chosen, its bytes left with
// the caller, who may use their room again. Always 1.
int values_add(Values *values, const char *name, size_t length, size_t line, Bytes *bytes,
               size_t lines);

// The value chosen by name, or the only one, into `reading`; REFUSED
// naming them all where none or several could be meant.
Verdict values_choose(Values *values, const Choice *choice, const char *what, Reading *reading,
                      char *why, size_t room);

void values_free(Values *values);

#endif
