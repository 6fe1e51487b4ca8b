// libFuzzer target: the real conversion, through files, on arbitrary bytes.
// Whatever the input, the output holds one byte for each complete pair that
// the text rules deliver, at most 1024, and a second run gives the same bytes.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "convert.hpp"

namespace {

std::string folder;

std::string read_all(const std::string &path)
{
    std::string bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        std::abort();
    for (int c = std::getc(f); c != EOF; c = std::getc(f))
        bytes += static_cast<char>(c);
    std::fclose(f);
    return bytes;
}

// The characters a reader under the text rules is given.
std::string delivered(const uint8_t *data, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size && data[i] != 0x1A; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            continue;
        text += static_cast<char>(data[i]);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char name[] = "/tmp/orvalinth-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr)
        std::abort();
    folder = name;
    // The progress display of every run would drown the fuzzer's own report.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string in = folder + "/in.txt";
    const std::string out1 = folder + "/out1.bin";
    const std::string out2 = folder + "/out2.bin";
    FILE *f = std::fopen(in.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();

    if (convert_hex_file(in.c_str(), out1.c_str()) != 1 ||
        convert_hex_file(in.c_str(), out2.c_str()) != 1)
        std::abort();
    const std::string first = read_all(out1);
    if (read_all(out2) != first)
        std::abort();

    const std::string text = delivered(data, size);
    const size_t pairs = std::min<size_t>(text.size() / 2, MAX_OUTPUT_BYTES);
    if (first.size() != pairs)
        std::abort();
    // Pairs of two true digits spell what strtol reads in them.
    for (size_t i = 0; i < pairs; ++i) {
        const std::string pair = text.substr(2 * i, 2);
        if (std::isxdigit(static_cast<unsigned char>(pair[0])) &&
            std::isxdigit(static_cast<unsigned char>(pair[1])) &&
            static_cast<unsigned char>(first[i]) != std::strtol(pair.c_str(), nullptr, 16))
            std::abort();
    }
    return 0;
}
