// Motorola S-records (S0 to S9). Every record's count and checksum is
// checked, a count record must count the data records before it, the file
// must end with its termination record, and the data are laid out as
// objcopy -O binary lays them (image.cpp).

#include <cstdio>

#include "prepare.hpp"

namespace {

// The count byte says at most 255 bytes follow it, and the count byte itself takes one more.
const size_t MAX_RECORD = 255 + 1;

// The address bytes of each type; 0 for one that has none of its own.
const size_t ADDRESS_BYTES[] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// One reading of the records into `image`.
Verdict s_record_pass(const Text *text, Image *image, char *why, size_t room)
{
    // All progress is local, so each call starts afresh. Line numbers start at 1, which leaves 0
    // in end_line to mean that no termination record has been met.
    size_t records = 0, data_records = 0, end_line = 0;
    Verdict verdict = HOLDS;
    Line raw;
    for (int more = first_line(text, &raw); more && verdict == HOLDS; more = next_line(text, &raw)) {
        const Line line = trimmed(raw);
        if (line.length < 2 || line.text[0] != 'S' || line.text[1] < '0' || line.text[1] > '9') {
            // Only before the first record may the text be some other format. After one good
            // start, a stray line is a damaged file and is refused.
            if (records == 0) {
                snprintf(why, room, "line %zu: not a record, which starts with S and a digit",
                         static_cast<size_t>(line.number));
                return DOES_NOT_APPLY;
            }
            snprintf(why, room, "line %zu: not a record: each line starts with S0 to S9",
                     static_cast<size_t>(line.number));
            verdict = REFUSED;
            break;
        }
        ++records;
        // This stands ahead of the type, so even a second termination record is refused.
        if (end_line != 0) {
            snprintf(why, room, "line %zu: a record after the termination record of line %zu",
                     static_cast<size_t>(line.number), end_line);
            verdict = REFUSED;
            break;
        }
        const unsigned type = static_cast<unsigned>(line.text[1] - '0');
        unsigned char r[MAX_RECORD] = {};  // zeroed: what a short record leaves is never unset
        // The bytes run from the count byte to the checksum. An odd digit, a character that is no
        // digit or more than MAX_RECORD bytes gives -1.
        const long got = record_bytes(line.text + 2, line.length - 2, r, MAX_RECORD);
        const size_t n = got < 0 ? 0 : static_cast<size_t>(got);
        const size_t address_bytes = ADDRESS_BYTES[type];
        // The count must cover the address and the checksum, or the length worked out below would
        // wrap under zero. An S1 record thus needs a count of 3 or more.
        if (got < 0 || n < 2 || n != static_cast<size_t>(r[0]) + 1 || r[0] < address_bytes + 1) {
            snprintf(why, room, "line %zu: the record is %s: its count byte says %u bytes follow",
                     static_cast<size_t>(line.number), got < 0 ? "not whole hex pairs" : "short or long",
                     n > 0 ? r[0] : 0);
            verdict = REFUSED;
            break;
        }
        unsigned sum = 0;
        for (size_t k = 0; k + 1 < n; ++k)
            sum += r[k];
        // The checksum is the low byte of the sum's complement: S9030000FC sums to 03, whose
        // complement ends in FC.
        if ((~sum & 0xFF) != r[n - 1]) {
            snprintf(why, room, "line %zu: bad checksum %02X, the record's bytes want %02X",
                     static_cast<size_t>(line.number), r[n - 1], ~sum & 0xFF);
            verdict = REFUSED;
            break;
        }
        if (type == 4) {
            snprintf(why, room, "line %zu: S4 is a reserved record type", static_cast<size_t>(line.number));
            verdict = REFUSED;
            break;
        }
        unsigned long long address = 0;
        for (size_t k = 0; k < address_bytes; ++k)
            address = address << 8 | r[1 + k];
        const unsigned char *data = r + 1 + address_bytes;
        // Neither the count byte nor the checksum is data: an S1 record with a count of 5 has n =
        // 6 and holds 6 - 2 - 2 = 2 data bytes.
        const size_t length = n - 2 - address_bytes;
        // An S0 record matches no branch here: it is checked like the others but adds nothing to
        // the image.
        if (type >= 1 && type <= 3) {
            ++data_records;
            if (!image_add(image, address, data, length, line.number))
                verdict = NO_MEMORY;
        } else if ((type == 5 || type == 6) && address != data_records) {
            // In S5 and S6 the address field holds the count, compared with the data records met
            // so far: S5030003F9 holds only after exactly three.
            snprintf(why, room, "line %zu: the count record counts %llu data records, not %zu",
                     static_cast<size_t>(line.number), address, data_records);
            verdict = REFUSED;
        } else if (type >= 7) {
            end_line = line.number;
        }
    }
    // Only a text that gave no line gets here with none, as a first line that is no record has
    // already returned.
    if (records == 0)
        return DOES_NOT_APPLY;
    if (verdict == HOLDS && end_line == 0) {
        snprintf(why, room, "no termination record (S7, S8 or S9): the file is cut short");
        verdict = REFUSED;
    }
    return verdict;
}

}  // namespace

Verdict read_s_records(const Text *text, const Choice *, Reading *reading, char *why, size_t room)
{
    const Verdict verdict = read_image(text, s_record_pass, reading, why, room);
    if (verdict == HOLDS) {
        reading->kind = "Motorola S-records";
        reading->left_out = 0;
    }
    return verdict;
}
