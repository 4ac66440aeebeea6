// The CSV of intervals: a row per run and second, fields quoted, controls cleaned, formulas
// disarmed.
#include "report/interval_csv.h"

#include <gtest/gtest.h>

#include "fleet_builder.h"
#include "record_builder.h"

namespace tav49 {
namespace {

TEST(IntervalCsv, WritesARowPerRunAndSecond) {
  IntervalCsv csv;
  feed(csv, {startLine("WS1") + intervalLine("WS1", at(1), {812, 900, 1523}) +
                 intervalLine("WS1", at(2), {1000}) + endLine("WS1", at(3), "quit"),
             startLine("=cmd,\"x\"") + intervalLine("=cmd,\"x\"", at(1), {2000})});
  // The second workstation's name is =cmd,"x" (escaped in its record).
  EXPECT_EQ(std::string(IntervalCsv::kHeading),
            "workstation,host,pid,start,end,passes,file_ops,min_ms,p50_ms,p90_ms,p99_ms,max_ms,"
            "open_max_ms,write_max_ms,close_max_ms\n");
  // The first second of each, from its start line on, ended no pass.
  EXPECT_EQ(csv.take(),
            "WS1,pc-WS1,1234,2026-12-23T17:50:00.000000Z,2026-12-23T17:50:01.000000Z,0,0,,,,,,,,\n"
            "WS1,pc-WS1,1234,2026-12-23T17:50:01.000000Z,2026-12-23T17:50:02.000000Z,3,630,"
            "0.812,0.900,1.520,1.520,1.523,0.300,0.500,0.200\n"
            "WS1,pc-WS1,1234,2026-12-23T17:50:02.000000Z,2026-12-23T17:50:03.000000Z,1,210,"
            "1.000,1.000,1.000,1.000,1.000,0.300,0.500,0.200\n"
            "\"'=cmd,\"\"x\"\"\",\"pc-=cmd,\"\"x\"\"\",1234,2026-12-23T17:50:00.000000Z,"
            "2026-12-23T17:50:01.000000Z,0,0,,,,,,,,\n"
            "\"'=cmd,\"\"x\"\"\",\"pc-=cmd,\"\"x\"\"\",1234,2026-12-23T17:50:01.000000Z,"
            "2026-12-23T17:50:02.000000Z,1,210,2.000,2.000,2.000,2.000,2.000,0.300,0.500,0.200\n");
  EXPECT_EQ(csv.take(), "");
}

TEST(IntervalCsv, QuotesFieldsCleansControlsAndDisarmsFormulas) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"WS1", "WS1"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "two?lines"},
      // No control byte reaches the file: ESC, BEL, a C1 CSI, tab, CR.
      {"x\x1b]0;OWNED\x07y", "x?]0;OWNED?y"},
      {"a\xC2\x9B"
       "2Jb",
       "a?2Jb"},
      {"\t=1+1", "?=1+1"},
      {"\r\n=1",
       "?"
       "?=1"},
      {"WS1\xE2\x80\x8B", "WS1<U+200B>"},
      // A formula behind blanks, or in fullwidth signs, is a formula to a spreadsheet.
      {" =1+1", "' =1+1"},
      {"   @A1", "'   @A1"},
      {"\xEF\xBC\x9D"
       "1+1",
       "'\xEF\xBC\x9D"
       "1+1"},
      {"\xEF\xBC\x8B"
       "1",
       "'\xEF\xBC\x8B"
       "1"},
      {"   ", "   "},
      {"=1+1", "'=1+1"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"=a,b", "\"'=a,b\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(csvField(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tav49
