/*
 * Follows a name from the command line to disk and back, checking each step against tables of
 * expected bytes. Argument lists go through readCommandTail, which yields code page 437 text and a
 * valid flag. Names in that code page then go to usableName and fileSystemName, and one test feeds
 * the latter's UTF-8 back in as an argument to close the loop. The last test builds tails by hand
 * and checks that acceptedName and refuseUnacceptedName reach the same verdict.
 */
#include "names/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "names/file_names.h"

namespace tav49 {
namespace {

// The flag is needed beside the text: "A?" is valid when the question mark was typed and invalid
// when it replaced a character that could not be converted.
struct TailCase {
  const char* what;
  std::vector<std::string> arguments;  // argv[1] on
  std::string text;
  bool valid;
};

// Lays out argv as main gets it: program name first, null pointer last and not counted. {"AB",
// "C"} makes four entries and a count of 3. The pointers borrow from `arguments`, which must
// outlive the call.
CommandTail tailOf(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"tav49"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  return readCommandTail(static_cast<int>(argv.size()) - 1, argv.data());
}

TEST(CommandTail, JoinsArgumentsAndTurnsThemIntoCodePage437) {
  // The results fit joining first and dropping leading blanks afterwards: {"", "AB"} joins to "
  // AB" and ends as "AB". A well-formed character without a code page 437 byte costs one question
  // mark, however many bytes it has; malformed UTF-8 costs one per byte, so E0 80 AF gives three.
  const std::vector<TailCase> cases = {
      {"no argument", {}, "", true},
      {"spaces only", {"   "}, "", true},
      {"spaces in two arguments", {" ", " "}, "", true},
      {"leading blanks go, trailing stay", {"  AB  "}, "AB  ", true},
      {"a plain name", {"WS"}, "WS", true},
      {"letter case kept", {"wS"}, "wS", true},
      {"arguments joined by one blank", {"AB", "C", "D"}, "AB C D", true},
      {"an empty first argument", {"", "AB"}, "AB", true},
      {"an empty inner argument", {"A", "", "B"}, "A  B", true},
      {"a leading tab stays", {"\tAB"}, "\tAB", true},
      {"an inner tab stays", {"A\tB"}, "A\tB", true},
      {"e acute", {"\xC3\xA9"}, "\x82", true},
      {"sharp s", {"\xC3\x9F"}, "\xE1", true},
      {"light shade", {"\xE2\x96\x91"}, "\xB0", true},
      {"a question mark typed", {"A?"}, "A?", true},
      {"ESC kept as its byte", {"A\x1b"}, "A\x1b", true},
      {"euro sign: not in code page 437", {"\xE2\x82\xAC"}, "?", false},
      {"a 4-byte character is one question mark", {"A\xF0\x9F\x98\x80"}, "A?", false},
      {"a byte that never begins UTF-8", {"A\xFF"}, "A?", false},
      {"a continuation byte alone",
       {"\x80"
        "B"},
       "?B",
       false},
      {"overlong 2-byte form", {"\xC0\xAF"}, "??", false},
      {"overlong 3-byte form", {"\xE0\x80\xAF"}, "???", false},
      {"surrogate", {"\xED\xA0\x80"}, "???", false},
      {"cut off at the end", {"A\xE2\x82"}, "A??", false},
      {"cut off before an ASCII byte",
       {"\xC3"
        "B"},
       "?B",
       false},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandTail tail = tailOf(c.arguments);
    EXPECT_EQ(tail.text, c.text);
    EXPECT_EQ(tail.valid, c.valid);
  }
}

TEST(CommandTail, LengthCountsCodePage437Bytes) {
  // Six characters, seven UTF-8 bytes: still a name of six.
  EXPECT_EQ(tailOf({"ABCDE\xC3\xA9"}).text.size(), 6u);
  // Two letters and the two trailing blanks count; the leading blanks are gone.
  EXPECT_EQ(tailOf({"  AB  "}).text.size(), 4u);
}

TEST(FileNames, UsableNames) {
  // A dot or slash anywhere refuses a name, as do bytes below 20 hex and 7F; blanks and bytes from
  // 80 hex up pass. The name with a NUL needs its explicit length, or the string would end at "A"
  // and test nothing of the kind.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},        {".", false},    {"..", false},    {"/", false},
      {"a/b", false},     {"ab/", false},  {"/ab", false},   {"a.b", false},
      {"...", false},     {".a", false},   {"AB.", false},   {std::string("A\0B", 3), false},
      {"A\x01", false},   {"\nAB", false}, {"A\x0c", false}, {"A\tB", false},
      {"\x1b[2J", false}, {"\x1f", false}, {"A\x7f", false}, {"-", true},
      {"WS", true},       {"A B", true},   {"A  ", true},    {"!~", true},
      {"\x80\xFF", true},  // code page 437 letters and the no-break space
      {"\x82\xB0", true},
  };
  for (const auto& [name, accepted] : cases) {
    SCOPED_TRACE("name \"" + name + "\"");
    EXPECT_EQ(usableName(name), accepted);
  }
}

TEST(FileNames, FileSystemNameIsUtf8OfTheGlyphs) {
  // The last literals are split because B and 1 are hex digits: written in one piece, they would
  // be read as part of the escape before them.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"WS15", "WS15"},
      {std::string("\x01\x1b\x7f", 3), std::string("\x01\x1b\x7f", 3)},  // below 80: as is
      {"\x82", "\xC3\xA9"},                                              // e acute
      {"\xB0", "\xE2\x96\x91"},                                          // light shade
      {"\xE1", "\xC3\x9F"},                                              // sharp s
      {"\xFF", "\xC2\xA0"},                                              // no-break space
      {"A\x82"
       "B\xB0"
       "1",
       "A\xC3\xA9"
       "B\xE2\x96\x91"
       "1"},
  };
  for (const auto& [cp437, utf8] : cases) {
    SCOPED_TRACE("name \"" + cp437 + "\"");
    EXPECT_EQ(fileSystemName(cp437), utf8);
  }
}

TEST(FileNames, FileSystemNameGoesBackToTheSameCommandTail) {
  // Every byte from 80 hex on survives the way to disk and back as typed.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string name(1, static_cast<char>(byte));
    // For FF this also shows that the no-break space is not dropped as a leading blank.
    const CommandTail tail = tailOf({fileSystemName(name)});
    EXPECT_TRUE(tail.valid) << "byte " << byte;
    EXPECT_EQ(tail.text, name) << "byte " << byte;
  }
}

// The refusal both hosts make: the tail's own text is refused when it held a character
// code page 437 lacks (it became "?"); the operation names the name with its control bytes
// as "?" and its code page 437 letters in UTF-8.
TEST(FileNames, ARefusedNameIsNamedSafelyWithTheSystemsNumber) {
  // Both tails carry the same text, so a different verdict for "WS?" can come only from the flag.
  const CommandTail whole{"WS?", true};
  const CommandTail lossy{"WS?", false};
  const struct {
    bool systemTakes;
    std::string name;
    const CommandTail& tail;
    const char* operation;  // nullptr: accepted
  } cases[] = {
      {true, "WS?", whole, nullptr},
      {true, "WS?", lossy, "create WS?"},
      {true, "WS1", lossy, nullptr},  // a test file's name is not the tail's text
      {false, "WS1", whole, "create WS1"},
      {false, "\x1b[2J\x7f", whole, "create ?[2J?"},
      {false, "\x82.", whole, "create \xC3\xA9."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(acceptedName(c.systemTakes, c.name, c.tail), c.operation == nullptr);
    try {
      refuseUnacceptedName(c.systemTakes, c.name, c.tail, 22, "create");
      EXPECT_EQ(c.operation, nullptr) << "accepted";
    } catch (const Failure& failure) {
      // Must be an ASSERT: it leaves the test before the null pointer could be compared with the
      // operation's text below.
      ASSERT_NE(c.operation, nullptr) << failure.what();
      EXPECT_EQ(failure.number(), 22);
      EXPECT_STREQ(failure.what(), "invalid name");
      EXPECT_EQ(failure.operation(), c.operation);
    }
  }
}

}  // namespace
}  // namespace tav49
