// The image that firmware records spell: each record's data at its address,
// laid out from the lowest address, the gaps between filled with 00 as
// objcopy -O binary fills them. Two records over one address are refused.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "limits.hpp"
#include "prepare.hpp"

namespace {

int by_address(const void *a, const void *b)
{
    const Piece *x = static_cast<const Piece *>(a);
    const Piece *y = static_cast<const Piece *>(b);
    if (x->address != y->address)
        return x->address < y->address ? -1 : 1;
    return x->line < y->line ? -1 : x->line > y->line;
}

// A record laid out as it comes: 1 when it was, or when it came out of
// order or too far out, which only marks the records to be read again; 0
// when memory ran out.
int lay_out(Image *image, unsigned long long address, const unsigned char *data, size_t length)
{
    if (image->again)
        return 1;
    if (image->data.size == 0)
        image->start = image->end = address;
    // Past MAX_IMAGE the records read again are refused, naming the line.
    if (address < image->end || address + length - image->start > MAX_IMAGE) {
        image->again = 1;
        bytes_free(&image->data);
        return 1;
    }
    const size_t gap = static_cast<size_t>(address - image->end);
    if (!bytes_reserve(&image->data, gap + length))
        return 0;
    memset(image->data.data + image->data.size, 0, gap);
    image->data.size += gap;
    image->gaps += gap;
    image->end = address + length;
    return bytes_append(&image->data, data, length);
}

void say_start(Reading *reading, unsigned long long start, unsigned long long gaps)
{
    reading->filled = static_cast<size_t>(gaps);
    snprintf(reading->detail, sizeof reading->detail,
             "the image starts at the lowest address, 0x%llX, as objcopy -O binary makes it; "
             "%llu byte%s of gaps filled with 00",
             start, gaps, gaps == 1 ? "" : "s");
}

}  // namespace

int image_add(Image *image, unsigned long long address, const unsigned char *data,
              size_t length, size_t line)
{
    if (length == 0)
        return 1;
    if (image->in_order)
        return lay_out(image, address, data, length);
    if (image->count == image->room) {
        const size_t room = image->room == 0 ? 64 : image->room * 2;
        Piece *grown = static_cast<Piece *>(realloc(image->pieces, room * sizeof(Piece)));
        if (grown == nullptr)
            return 0;
        image->pieces = grown;
        image->room = room;
    }
    image->pieces[image->count++] = Piece{address, image->data.size, length, line};
    return bytes_append(&image->data, data, length);
}

Verdict image_build(Image *image, Reading *reading, char *why, size_t room)
{
    if (image->in_order && image->data.size > 0) {
        bytes_free(&reading->bytes);
        reading->bytes = image->data;
        image->data = Bytes{nullptr, 0, 0};
        say_start(reading, image->start, image->gaps);
        return HOLDS;
    }
    if (image->count == 0) {
        snprintf(reading->detail, sizeof reading->detail, "no data records");
        return HOLDS;
    }
    qsort(image->pieces, image->count, sizeof(Piece), by_address);
    const unsigned long long start = image->pieces[0].address;
    unsigned long long end = start;
    unsigned long long gaps = 0;
    for (size_t i = 0; i < image->count; ++i) {
        const Piece &p = image->pieces[i];
        if (p.address < end) {
            snprintf(why, room, "line %zu: its data overlaps that of an earlier record", p.line);
            return REFUSED;
        }
        gaps += p.address - end;
        end = p.address + p.length;
        if (end - start > MAX_IMAGE) {
            // Past it, a stray address rather than firmware: refused, not filled.
            snprintf(why, room, "line %zu: the image would span more than %llu MiB", p.line,
                     MAX_IMAGE >> 20);
            return REFUSED;
        }
    }
    if (!bytes_reserve(&reading->bytes, static_cast<size_t>(end - start)))
        return NO_MEMORY;
    for (size_t i = 0; i < image->count; ++i) {
        const Piece &p = image->pieces[i];
        const size_t gap = static_cast<size_t>(p.address - start) - reading->bytes.size;
        memset(reading->bytes.data + reading->bytes.size, 0, gap);
        reading->bytes.size += gap;
        if (!bytes_append(&reading->bytes, image->data.data + p.at, p.length))
            return NO_MEMORY;
    }
    say_start(reading, start, gaps);
    return HOLDS;
}

void image_free(Image *image)
{
    bytes_free(&image->data);
    free(image->pieces);
    *image = Image{};
}

Verdict read_image(const Text *text, Verdict (*pass)(const Text *, Image *, char *, size_t),
                   Reading *reading, char *why, size_t room)
{
    Image image{};
    image.in_order = 1;
    Verdict verdict = pass(text, &image, why, room);
    if (verdict == HOLDS && image.again) {
        image_free(&image);
        verdict = pass(text, &image, why, room);
    }
    if (verdict == HOLDS)
        verdict = image_build(&image, reading, why, room);
    image_free(&image);
    return verdict;
}
