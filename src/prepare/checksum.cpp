// Checksums as the tools print them: "DIGEST  NAME" lines of sha256sum and
// md5sum (one a file), the tagged lines of openssl dgst, "SHA2-256(NAME)=
// DIGEST", and of the BSD tools and --tag, "SHA256 (NAME) = DIGEST",
// certutil -hashfile's digest under its "SHA256 hash of NAME:" line, and
// Get-FileHash's table. The proof is the digest's
// length, which must be one an algorithm gives, the one named where the
// tool names it.

#include <cctype>
#include <cstdio>
#include <cstring>

#include "values.hpp"

namespace {

// The digits of a digest, and 1 when their count is one of a known digest.
int digest_length(size_t digits)
{
    return digits == 32 || digits == 40 || digits == 56 || digits == 64 || digits == 96 ||
           digits == 128;
}

// The digits an algorithm's name says, or 0 for a name it does not know.
size_t digits_of(const char *name, size_t length)
{
    struct Known {
        const char *name;
        size_t digits;
    };
    static const Known KNOWN[] = {{"MD5", 32},     {"SHA1", 40},    {"SHA256", 64},
                                  {"SHA384", 96},  {"SHA512", 128}, {"MD4", 32},
                                  {"MD2", 32},     {"SHA224", 56}};
    for (const Known &k : KNOWN)
        if (strlen(k.name) == length && strncmp(k.name, name, length) == 0)
            return k.digits;
    return 0;
}

// The digits of a tagged line's algorithm: a name it knows, or one that ends
// in its bits (SHA2-256, SHA3-512, BLAKE2b512); 0 for another.
size_t tagged_digits(const char *name, size_t length)
{
    const size_t known = digits_of(name, length);
    if (known != 0)
        return known;
    size_t start = length;
    while (start > 0 && isdigit(static_cast<unsigned char>(name[start - 1])))
        --start;
    if (start == 0 || length - start != 3)
        return 0;
    const size_t b = static_cast<size_t>((name[start] - '0') * 100 + (name[start + 1] - '0') * 10 +
                                         (name[start + 2] - '0'));
    return b == 224 || b == 256 || b == 384 || b == 512 ? b / 4 : 0;
}

// A tagged line, ALGORITHM(NAME)= DIGEST or ALGORITHM (NAME) = DIGEST, whose
// digest has the algorithm's length: 1 with the digest appended and NAME in
// `name`, else 0.
int tagged_digest(Line line, Bytes *bytes, Line *name)
{
    size_t algorithm = 0;
    while (algorithm < line.length &&
           (isalnum(static_cast<unsigned char>(line.text[algorithm])) || line.text[algorithm] == '-'))
        ++algorithm;
    size_t open = algorithm;
    if (open < line.length && line.text[open] == ' ')
        ++open;
    if (algorithm == 0 || open >= line.length || line.text[open] != '(')
        return 0;
    // From the end: the digest, one space, '=', perhaps a space, ')'.
    size_t digest = line.length;
    while (digest > 0 && hex_value(line.text[digest - 1]) >= 0)
        --digest;
    size_t close = digest;
    if (close < 3 || line.text[close - 1] != ' ' || line.text[close - 2] != '=')
        return 0;
    close -= 2;
    if (close > 0 && line.text[close - 1] == ' ')
        --close;
    // A name between the brackets: every tool writes one, "-" for its input.
    if (close <= open + 2 || line.text[close - 1] != ')')
        return 0;
    const size_t digits = line.length - digest;
    if (digits != tagged_digits(line.text, algorithm) || !append_hex_digits(bytes, line.text + digest, digits))
        return 0;
    *name = line_of(line.text + open + 1, close - 1 - (open + 1), line.number);
    return 1;
}

// The hex run at the start of `line`, possibly of pairs apart (older
// certutil); its digits appended. The count of digits, or 0.
size_t leading_digest(Line line, Bytes *bytes, const char **rest)
{
    const char *c = line.text, *end = line.text + line.length;
    size_t digits = 0;
    const char *run = c;
    while (c < end && hex_value(*c) >= 0)
        ++c, ++digits;
    *rest = c;
    if (!digest_length(digits))
        return 0;
    return append_hex_digits(bytes, run, digits) ? digits : 0;
}

// Where `what` stands in the line, or null; lines are not NUL-terminated.
const char *find_in_line(Line line, const char *what)
{
    const size_t n = strlen(what);
    for (size_t i = 0; i + n <= line.length; ++i)
        if (memcmp(line.text + i, what, n) == 0)
            return line.text + i;
    return nullptr;
}

const char NO_CHECKSUM[] =
    "no line is a checksum: DIGEST  NAME, ALGORITHM (NAME) = DIGEST, or certutil's heading and digest";

}  // namespace

Verdict read_checksum_lines(const Text *text, const Choice *choice, Reading *reading, char *why,
                            size_t room)
{
    // Every line taken sets its parts apart by blanks, certutil's heading too.
    if (!text_holds_any(text, " \t")) {
        snprintf(why, room, "%s", NO_CHECKSUM);
        return DOES_NOT_APPLY;
    }
    Values values;
    values_init(&values);
    Verdict verdict = HOLDS;
    size_t expect_digits = 0;  // after certutil's "ALG hash of NAME:" line
    const char *pending_name = nullptr;
    size_t pending_length = 0;
    size_t lines = 0;
    size_t unknown = 0;  // the first heading of an algorithm this does not know
    Line raw;
    for (int more = first_line(text, &raw); more && verdict == HOLDS; more = next_line(text, &raw)) {
        const Line line = trimmed(raw);
        ++lines;
        // Most lines of most files are none of these: a line that starts
        // neither with a digest's run of digits nor with a capital is passed,
        // and so is one of digits alone, which only follows certutil's heading.
        // Past a trimmed line stands a blank, its line end or the text's
        // NUL, none of them a digit.
        size_t run = 0;
        while (hex_value(line.text[run]) >= 0)
            ++run;
        if (expect_digits == 0 &&
            ((run < 32 && !(line.text[0] >= 'A' && line.text[0] <= 'Z')) || run == line.length))
            continue;
        // Every form but that digest sets its parts apart by blanks: an
        // S-record has none.
        if (expect_digits == 0 && memchr(line.text, ' ', line.length) == nullptr &&
            memchr(line.text, '\t', line.length) == nullptr)
            continue;
        Bytes bytes{nullptr, 0, 0};
        const char *rest = nullptr;
        if (expect_digits != 0) {
            // certutil: the digest alone, in pairs apart on older Windows.
            // Ended as a line of the text is, so that nothing past it is read.
            char joined[261];
            size_t n = 0;
            for (size_t k = 0; k < line.length && n + 1 < sizeof joined; ++k)
                if (!is_blank(line.text[k]))
                    joined[n++] = line.text[k];
            joined[n] = '\0';
            size_t digits = leading_digest(line_of(joined, n, line.number), &bytes, &rest);
            if (digits != expect_digits || rest != joined + n) {
                snprintf(why, room, "line %zu: not the %zu-digit digest its line before announces",
                         static_cast<size_t>(line.number), expect_digits);
                verdict = REFUSED;
            } else if (!values_add(&values, pending_name, pending_length, line.number, &bytes, 1)) {
                verdict = NO_MEMORY;
            }
            bytes_free(&bytes);
            expect_digits = 0;
            continue;
        }
        // certutil's heading: "SHA256 hash of NAME:" (or "file NAME:").
        size_t first_word = 0;
        while (first_word < line.length && (hex_value(line.text[first_word]) >= 0 ||
                                            (line.text[first_word] >= 'A' && line.text[first_word] <= 'Z')))
            ++first_word;
        const char *hash_of = first_word > 0 ? find_in_line(line, " hash of ") : nullptr;
        if (hash_of == line.text + first_word && first_word > 0 && line.text[line.length - 1] == ':') {
            // One of an algorithm it does not know is passed, and named if
            // nothing else is read.
            expect_digits = digits_of(line.text, first_word);
            if (expect_digits == 0 && unknown == 0)
                unknown = line.number;
            pending_name = hash_of + 9;
            pending_length = static_cast<size_t>(line.text + line.length - 1 - pending_name);
            if (pending_length > 5 && strncmp(pending_name, "file ", 5) == 0)
                pending_name += 5, pending_length -= 5;
            continue;
        }
        Line tagged_name;
        if (tagged_digest(line, &bytes, &tagged_name)) {
            if (!values_add(&values, tagged_name.text, tagged_name.length, line.number, &bytes, 1))
                verdict = NO_MEMORY;
            bytes_free(&bytes);
            continue;
        }
        // Get-FileHash's table row: ALGORITHM  DIGEST  PATH.
        size_t word = 0;
        while (word < line.length && isalnum(static_cast<unsigned char>(line.text[word])))
            ++word;
        const size_t named = digits_of(line.text, word);
        if (named != 0 && word < line.length && is_blank(line.text[word])) {
            Line after = trimmed(line_of(line.text + word, line.length - word, line.number));
            const size_t digits = leading_digest(after, &bytes, &rest);
            if (digits == named && rest < after.text + after.length && is_blank(*rest)) {
                const size_t left = static_cast<size_t>(after.text + after.length - rest);
                const Line path = trimmed(line_of(rest, left, 0));
                if (!values_add(&values, path.text, path.length, line.number, &bytes, 1))
                    verdict = NO_MEMORY;
            }
            bytes_free(&bytes);
            continue;
        }
        // sha256sum: DIGEST, a space, then a space or * and the name.
        const size_t digits = leading_digest(line, &bytes, &rest);
        if (digits != 0 && digest_length(digits) && rest + 2 <= line.text + line.length &&
            rest[0] == ' ' && (rest[1] == ' ' || rest[1] == '*')) {
            if (!values_add(&values, rest + 2, static_cast<size_t>(line.text + line.length - rest - 2),
                            line.number, &bytes, 1))
                verdict = NO_MEMORY;
        }
        bytes_free(&bytes);
    }
    if (verdict == HOLDS && expect_digits != 0) {
        snprintf(why, room, "the file ends before the digest its last heading announces");
        verdict = REFUSED;
    }
    if (verdict == HOLDS && values.count == 0)
        snprintf(why, room,
                 unknown != 0 ? "line %zu: certutil's heading of a digest of an algorithm this does not "
                                "know"
                              : NO_CHECKSUM,
                 unknown);
    if (verdict == HOLDS)
        verdict = values_choose(&values, choice, "checksum of the file", reading, why, room);
    if (verdict == HOLDS) {
        reading->kind = "a checksum";
        reading->left_out = lines - 1;
        reading->left_out_why = "the other lines, and the file's name";
    }
    values_free(&values);
    return verdict;
}
