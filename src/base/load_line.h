// What a pass writes: the test line, three times over, to each of the 15 test files, in
// four writes a line. The one definition of it, of the file count, the lines per file and
// the writes a pass makes, for the program, the tests, the benchmarks and the C replay
// (bench/replay.c), which is why they are also C macros.
#pragma once

// The test files a pass writes, numbered 1 to 15.
#define TAV49_TEST_FILE_COUNT 15
// The lines a pass writes to each file: line 1 to files 1-15, then line 2, then line 3.
#define TAV49_LINES_PER_FILE 3
// The writes of one line, and of a pass (180).
#define TAV49_WRITES_PER_LINE 4
#define TAV49_PASS_WRITE_COUNT \
  (TAV49_TEST_FILE_COUNT * TAV49_LINES_PER_FILE * TAV49_WRITES_PER_LINE)

// The 52 test digits, four pieces joined.
#define TAV49_TEST_DIGITS \
  "1234567890"            \
  "09876543211234567"     \
  "6789098765433456789"   \
  "123456"

#ifdef __cplusplus

#include <array>
#include <string>
#include <string_view>

namespace tav49 {

inline constexpr int kTestFileCount = TAV49_TEST_FILE_COUNT;
inline constexpr int kLinesPerFile = TAV49_LINES_PER_FILE;
inline constexpr int kPassWriteCount = TAV49_PASS_WRITE_COUNT;

// The one range check of a file number: 1 to kTestFileCount.
inline constexpr bool isFileNumber(int fileNumber) {
  return fileNumber >= 1 && fileNumber <= kTestFileCount;
}

// The test files' names as the program asks for them, under their numbers (0 unused).
using TestFileNames = std::array<std::string, kTestFileCount + 1>;

inline constexpr std::string_view kTestDigits = TAV49_TEST_DIGITS;

// The line as the four writes a pass makes of it: a double quote, the digits, a double
// quote, CR LF (1, 52, 1 and 2 bytes).
inline constexpr std::array<std::string_view, TAV49_WRITES_PER_LINE> kTestLineWrites = {
    "\"", kTestDigits, "\"", "\r\n"};

// The whole line, 56 bytes, as a test file holds it.
inline constexpr std::string_view kTestLine = "\"" TAV49_TEST_DIGITS "\"\r\n";

}  // namespace tav49

#endif
