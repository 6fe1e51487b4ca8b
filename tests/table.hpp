// One row of an end-to-end table: the folder before, a command line and how
// it is started, the console text, the exit status and the folder after.
#ifndef ORVALINTH_TESTS_TABLE_HPP
#define ORVALINTH_TESTS_TABLE_HPP

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "harness.hpp"

extern const std::string USAGE;
extern const std::string WRITE_FAILED;
extern const std::string READ_FAILED;

std::string open_failed(const std::string &path);
std::string create_failed(const std::string &path);
std::string is_input(const std::string &path);

// A successful conversion of `bytes` pairs, as the console shows it.
std::string converted(int bytes);

// Pair i spells the byte i % 256, in lower and upper case by turns.
std::string hex_pairs(int pairs);
// The bytes 0, 1, 2 ... that hex_pairs(count) spells.
std::string counting_bytes(int count);

// The full device as the program under test names it, or "" where there is none.
std::string full_device();
// The null device as the program under test names it.
std::string null_device();

using Files = std::map<std::string, std::string>;

enum class Only {
    ANYWHERE,
    POSIX,
    WINDOWS,
    POSIX_OR_WINE,   // a device or file that wine takes from the system under it
    NATIVE_WINDOWS,  // what wine does not do as Windows does
};

struct Case {
    std::string name;
    Files before;  // the folder before the run
    std::vector<std::string> args;
    std::string console;  // for a reader that leaves early: the whole text it was sent
    int status;
    Files after;  // the whole folder after the run
    Only only = Only::ANYWHERE;
    void (*prepare)() = nullptr;  // links and folders that `before` cannot state
    Setup setup = {};
};

// Test names say enough; the default would print the whole row as bytes.
void PrintTo(const Case &c, std::ostream *os);

// The suite that runs rows: each file instantiates it with its own table,
// named by row_name.
class Rows : public WorkFolder, public ::testing::WithParamInterface<Case> {};

// The rows that make a call fail, run again with the fault armed at a use no
// run reaches: each must then fail, or it proves nothing about its fault.
class DisarmedRows : public Rows {};

std::string row_name(const ::testing::TestParamInfo<Case> &info);

// Why the row cannot run here, or "".
std::string skip_reason(const Case &c);

// Sets the folder up, runs the row, and lists each way the run differs from
// it; none for a row that holds.
std::vector<std::string> row_mismatches(const Case &c);

#endif
