#ifndef ORVALINTH_PREPARE_DUMPREAD_HPP
#define ORVALINTH_PREPARE_DUMPREAD_HPP

// The parts of reading a dump's lines, once dump.cpp has told its layout:
// a line's bytes from its groups and text column (dumpgroups.cpp), the
// repeats a * stands for (dumpfill.cpp), and the addresses that must
// follow, in each base they may be in (dumpaddress.cpp).

#include <cstddef>

#include "dumplines.hpp"
#include "prepare.hpp"

// The bytes of data line d, appended: as many of its groups as its text
// column shows, or with no text column all of them; `line_width` the
// dump's bytes a line so far (0 before the first), `last` whether it is
// the last line of bytes, which may be short. 1 when read; 0 with `why`
// when not; -1 when memory ran out.
int line_bytes(const Dump &dump, const DumpLine &d, size_t line_width, int last, int has_text, int reversed,
               Bytes *bytes, char *why, size_t room);

// The bytes of data line d, appended, where it is a line between others
// of a dump with no text column, so that nothing but blanks follows any
// line's groups, and the scan found its groups where the line before said,
// `line_width` bytes of them: as line_bytes reads such a line, at once. 1
// when read, 0 when it is no such line, -1 when memory ran out.
int spaced_line_bytes(const Dump &dump, const DumpLine &d, size_t line_width, Bytes *bytes);

// The repeats of the line before a * (`count` bytes from `start`), from
// `expected` up to the next line's `address`, appended; `filled` counts
// them over the dump. 1 when filled; 0 with `why` when the address cannot
// follow them; -1 when memory ran out.
int fill_star(Bytes *bytes, size_t start, size_t count, unsigned long long expected,
              unsigned long long address, size_t *filled, size_t number, char *why, size_t room);

// The dump's data lines, from `from` to `to`, read in every base their
// addresses may be in: every one that holds must give the same bytes. HOLDS
// with them in `held`; REFUSED with `why`, from the base in which fewest
// lines break.
Verdict read_in_bases(const Dump &dump, size_t from, size_t to, int has_text, int reversed,
                      Bytes *held, size_t *filled, size_t *stars, char *why, size_t room);

#endif
