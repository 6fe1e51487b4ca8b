// Bare hex: nothing but byte digits and what people put around them, as
// xxd -p, od -An -tx1, a pasted list or one long string gives it. The proof
// is its regular shape: every token of one width (one byte, or a run of
// them), only the last of all shorter; or one token a line, every line as
// long as the first, only the last shorter. Anything else, an address
// column or a text column among them, is no bare hex.

#include <cstdio>
#include <cstdlib>

#include "prepare.hpp"

namespace {

struct Shape {
    size_t number;  // the line's
    size_t tokens;
    size_t widths;  // of all its tokens but the last, or MIXED
    size_t last;    // of its last token
};

}  // namespace

Verdict read_bare_hex(const Text *text, const Choice *, Reading *reading, char *why, size_t room)
{
    Shape *shapes = static_cast<Shape *>(malloc((text->count + 1) * sizeof(Shape)));
    if (shapes == nullptr)
        return NO_MEMORY;
    size_t lines = 0;
    int one_a_line = 1;
    for (size_t i = 0; i < text->count; ++i) {
        const Line line = text->lines[i];
        if (trimmed(line).length == 0)
            continue;
        Shape shape{line.number, 0, 0, 0};
        const int bare = bare_hex_line(line, &reading->bytes, &shape.widths, &shape.last,
                                       &shape.tokens);
        if (bare <= 0) {
            free(shapes);
            if (bare < 0)
                return NO_MEMORY;
            if (lines == 0)
                return DOES_NOT_APPLY;
            snprintf(why, room, "line %zu: not bare hex like the lines before it", line.number);
            return REFUSED;
        }
        // Runs of several widths on one line: an address column, or words.
        if (shape.tokens > 1 && shape.widths == MIXED) {
            free(shapes);
            if (lines == 0)
                return DOES_NOT_APPLY;
            snprintf(why, room, "line %zu: runs of digits of more than one width", line.number);
            return REFUSED;
        }
        one_a_line &= shape.tokens == 1;
        shapes[lines++] = shape;
    }
    if (lines == 0) {
        free(shapes);
        return DOES_NOT_APPLY;
    }
    // The width every token has, the very last one alone may be shorter.
    const size_t width = shapes[0].tokens > 1 ? shapes[0].widths : shapes[0].last;
    Verdict verdict = HOLDS;
    for (size_t k = 0; k < lines && verdict == HOLDS; ++k) {
        const Shape &s = shapes[k];
        const int final = k + 1 == lines;
        if ((s.tokens > 1 && s.widths != width) || s.last > width || (!final && s.last != width)) {
            snprintf(why, room, "line %zu: runs of digits of more than one width%s", s.number,
                     one_a_line ? " (each line but the last must be as long as the first)" : "");
            verdict = REFUSED;
        }
    }
    free(shapes);
    if (verdict == HOLDS)
        reading->kind = "bare hex";
    return verdict;
}
