// Intel HEX (record types 00 to 05). Every record's length and checksum is
// checked, the file must end with its end-of-file record, and the data are
// laid out as objcopy -O binary lays them (image.cpp).

#include <cstdio>

#include "prepare.hpp"

namespace {

// The most bytes a record can spell: up to 255 of data, as its length byte allows, and five around
// them: the length, two of address, the type and the checksum.
const size_t MAX_RECORD = 255 + 5;

// One reading of the records into `image`.
Verdict intel_hex_pass(const Text *text, Image *image, char *why, size_t room)
{
    // Added to the 16-bit offset of each data record, and kept until the next record of type 02 or
    // 04 replaces it. Being local, it starts at 0 again when read_image runs the pass a second
    // time.
    unsigned long long base = 0;
    size_t records = 0;
    size_t end_line = 0;
    Verdict verdict = HOLDS;
    Line raw;
    for (int more = first_line(text, &raw); more && verdict == HOLDS; more = next_line(text, &raw)) {
        const Line line = trimmed(raw);
        if (line.text[0] != ':') {
            // Before any record, such a line means the text is of another format; after one, the
            // file is Intel HEX gone wrong, and is refused.
            if (records == 0) {
                snprintf(why, room, "line %zu: not a record, which starts with ':'",
                         static_cast<size_t>(line.number));
                return DOES_NOT_APPLY;
            }
            snprintf(why, room, "line %zu: not a record: each line starts with ':'",
                     static_cast<size_t>(line.number));
            verdict = REFUSED;
            break;
        }
        ++records;
        if (end_line != 0) {
            snprintf(why, room, "line %zu: a record after the end-of-file record of line %zu",
                     static_cast<size_t>(line.number), end_line);
            verdict = REFUSED;
            break;
        }
        unsigned char r[MAX_RECORD] = {};  // zeroed: what a short record leaves is never unset
        const long got = record_bytes(line.text + 1, line.length - 1, r, MAX_RECORD);
        const size_t n = got < 0 ? 0 : static_cast<size_t>(got);
        if (got < 0 || n < 5 || n != static_cast<size_t>(r[0]) + 5) {
            snprintf(why, room, "line %zu: the record is %s: its length byte says %u data bytes",
                     static_cast<size_t>(line.number), got < 0 ? "not whole hex pairs" : "short or long",
                     n > 0 ? r[0] : 0);
            verdict = REFUSED;
            break;
        }
        // The checksum byte is summed too, so a good record comes to 0 modulo 256: 00 00 00 01 FF
        // adds up to 0x100.
        unsigned sum = 0;
        for (size_t k = 0; k < n; ++k)
            sum += r[k];
        if ((sum & 0xFF) != 0) {
            // The outer mask matters when the other bytes sum to 0 modulo 256: 0x100 is then
            // printed as 00.
            snprintf(why, room, "line %zu: bad checksum %02X, the record's bytes want %02X",
                     static_cast<size_t>(line.number), r[n - 1], (0x100 - ((sum - r[n - 1]) & 0xFF)) & 0xFF);
            verdict = REFUSED;
            break;
        }
        const size_t length = r[0];
        const unsigned offset = static_cast<unsigned>(r[1]) << 8 | r[2];
        const unsigned type = r[3];
        const unsigned char *data = r + 4;
        // Indexed by type. A data record may have any length, so its entry is its own length; the
        // type is tested first below, so that none past 5 indexes the array.
        const size_t wanted[] = {length, 0, 2, 4, 2, 4};
        if (type > 5 || length != wanted[type]) {
            snprintf(why, room, type > 5 ? "line %zu: record type %02X is none of 00 to 05"
                                         : "line %zu: a record of type %02X with the wrong length",
                     static_cast<size_t>(line.number), type);
            verdict = REFUSED;
            break;
        }
        // Types 03 and 05 fall through with no effect on the image. A type 04 record with data 08
        // 00 makes the base 0x08000000, a type 02 with 10 00 makes it 0x10000.
        if (type == 0 && !image_add(image, base + offset, data, length, line.number))
            verdict = NO_MEMORY;
        else if (type == 1)
            end_line = line.number;
        else if (type == 2)
            base = (static_cast<unsigned long long>(data[0]) << 8 | data[1]) << 4;
        else if (type == 4)
            base = (static_cast<unsigned long long>(data[0]) << 8 | data[1]) << 16;
    }
    if (records == 0)
        return DOES_NOT_APPLY;
    // Asked only while the verdict holds, so that an earlier refusal keeps its own message.
    if (verdict == HOLDS && end_line == 0) {
        snprintf(why, room, "no end-of-file record (:00000001FF): the file is cut short");
        verdict = REFUSED;
    }
    return verdict;
}

}  // namespace

Verdict read_intel_hex(const Text *text, const Choice *, Reading *reading, char *why, size_t room)
{
    const Verdict verdict = read_image(text, intel_hex_pass, reading, why, room);
    if (verdict == HOLDS)
        reading->kind = "Intel HEX";
    return verdict;
}
