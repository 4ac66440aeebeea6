// tav49-report end to end: the built program on folders of hand-made records (the table,
// the messages about skipped files, the exit statuses, the CSV), the plot through
// gnuplot when it is installed, and the live view in a pseudo-terminal read through
// libvterm (a record that stops shows as stalled in red, q ends it, the terminal is
// given back).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "record_builder.h"
#include "record_reading.h"
#include "terminal_session.h"

extern char** environ;

namespace tav49 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Standard output (1) or error (2) of a run put elsewhere: on a file, or closed (no path).
struct Redirect {
  int fd = 0;
  const char* path = nullptr;
};

// Runs a program with the arguments, standard input from /dev/null, and collects both
// outputs (but for a redirected one).
Result runProgram(const std::string& program, const std::vector<std::string>& args,
                  std::optional<Redirect> redirect = {}) {
  int outPipe[2];
  int errPipe[2];
  EXPECT_EQ(pipe(outPipe), 0);
  EXPECT_EQ(pipe(errPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  if (redirect && redirect->path == nullptr) {
    posix_spawn_file_actions_addclose(&actions, redirect->fd);
  } else if (redirect) {
    posix_spawn_file_actions_addopen(&actions, redirect->fd, redirect->path, O_WRONLY, 0);
  }
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  Result result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0 && poll(fds, 2, 60000) > 0) {
    for (pollfd& fd : fds) {
      if (fd.fd < 0 || fd.revents == 0) continue;
      char buffer[65536];
      const ssize_t count = read(fd.fd, buffer, sizeof buffer);
      if (count <= 0) {
        close(fd.fd);
        fd.fd = -1;
        --open;
      } else {
        (&fd == &fds[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(count));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

Result runReport(const std::vector<std::string>& args, std::optional<Redirect> redirect = {}) {
  return runProgram(TAV49_REPORT_BINARY, args, redirect);
}

void writeText(const std::string& path, const std::string& text, bool append = false) {
  std::ofstream out(path, append ? std::ios::app | std::ios::binary : std::ios::binary);
  out << text;
}

// A share's folder: three workstations, WS2 slow and trapped, WS3 silent since 17:50:02
// (its last line torn) while WS2 wrote until 17:50:09, and two files that are not records
// of this version.
class ReportFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = temporary.path() + "/records";
    mkdir(folder.c_str(), 0755);
    writeText(folder + "/WS1.jsonl",
              startLine("WS1", at(0.5)) + intervalLine("WS1", at(1), {1000, 1100, 1200}) +
                  intervalLine("WS1", at(2), {1000, 1300}) + endLine("WS1", at(3.5), "duration"));
    writeText(folder + "/WS2.jsonl",
              startLine("WS2", at(0.5)) + intervalLine("WS2", at(1), {20000}) +
                  intervalLine("WS2", at(2), {24000}) +
                  endLine("WS2", at(9.5), "trap", "error 5: Input/output error (open WS2)", 1));
    writeText(folder + "/WS3.jsonl", startLine("WS3", at(0.5)) +
                                         intervalLine("WS3", at(1), {2000, 2000}) +
                                         intervalLine("WS3", at(2), {2000}).substr(0, 50));
    writeText(folder + "/notes.txt", "meeting at ten\n");
    writeText(folder + "/old.jsonl", startLine("WS9", at(0), "4.8"));
  }

  TemporaryDirectory temporary;
  std::string folder;
};

// WS3's record stopped without an end line more than 5 s before the fleet's newest line:
// lost, never running. Not every workstation ran clean: status 3.
TEST_F(ReportFolder, TableRanksTheWorstFirstAndNamesTheSkippedFiles) {
  const Result result = runReport({folder});
  EXPECT_EQ(result.status, 3) << result.err;  // two files skipped, WS3 lost
  const std::string rule(80, '-');
  EXPECT_EQ(result.out,
            "Tav49 fleet: 3 workstations, 2026-12-23 17:50:00 to 17:50:09 UTC\n"
            "\n"
            "workstation  passes/s  p50 ms  p99 ms  max ms  gap s  ending\n" +
                rule + "\n" +
                "WS2               0.2  19.968  23.936  24.000    6.5  trap: error 5: Input/outp…\n"
                "WS3               1.3   2.000   2.000   2.000    0.5  lost (last line at 17:50:…\n"
                "WS1               1.7   1.096   1.296   1.300    0.5  time\n" +
                rule + "\n" +
                "fleet (3)         1.0   1.296  23.936  24.000    6.5  1 time, 1 trap, 1 lost\n"
                "\n"
                "Incidents, worst first:\n"
                "WS3  17:50:02  failed: lost (last line at 17:50:02)\n"
                "WS2  17:50:09  failed: trap: error 5: Input/output error (open WS2) (after 6.5 s "
                "without a pass)\n");
  EXPECT_EQ(result.err, "tav49-report: " + folder +
                            "/notes.txt: not a run record (unexpected character at "
                            "byte 1); skipped\n"
                            "tav49-report: " +
                            folder + "/old.jsonl: a record of version \"4.8\", not 4.9; skipped\n");
}

TEST_F(ReportFolder, WideTableHasEveryColumnThenTheIncidents) {
  const Result result = runReport({"--wide", folder});
  EXPECT_EQ(result.status, 3) << result.err;  // two files skipped, WS3 lost
  const std::string rule(178, '-');
  EXPECT_EQ(
      result.out,
      "workstation  first (UTC)          last (UTC)           passes  passes/s  file ops/s  "
      "p50 ms  p90 ms  p99 ms  p99.9 ms  max ms  gap s  ending\n" +
          rule + "\n" +
          "WS2          2026-12-23 17:50:00  2026-12-23 17:50:09       2       0.2        46.7  "
          "19.968  23.936  23.936    23.936  24.000    6.5  trap: error 5: Input/output error "
          "(open WS2)\n"
          "WS3          2026-12-23 17:50:00  2026-12-23 17:50:02       2       1.3       280.0   "
          "2.000   2.000   2.000     2.000   2.000    0.5  lost (last line at 17:50:02)\n"
          "WS1          2026-12-23 17:50:00  2026-12-23 17:50:03       5       1.7       350.0   "
          "1.096   1.296   1.296     1.296   1.300    0.5  time\n" +
          rule + "\n" +
          "fleet (3)    2026-12-23 17:50:00  2026-12-23 17:50:09       9       1.0       210.0   "
          "1.296  23.936  23.936    23.936  24.000    6.5  1 time, 1 trap, 1 lost\n"
          "\n"
          "Incidents, worst first:\n"
          "WS3  17:50:02  failed: lost (last line at 17:50:02)\n"
          "WS2  17:50:09  failed: trap: error 5: Input/output error (open WS2) (after 6.5 s "
          "without a pass)\n");
}

TEST_F(ReportFolder, CsvHasARowPerWorkstationAndSecond) {
  const Result result = runReport({"--csv", folder + "/WS1.jsonl", folder + "/WS3.jsonl"});
  EXPECT_EQ(result.status, 3) << "WS3 is still running";
  EXPECT_EQ(result.out,
            "workstation,host,pid,start,end,passes,file_ops,min_ms,p50_ms,p90_ms,p99_ms,max_ms,"
            "open_max_ms,write_max_ms,close_max_ms\n"
            "WS1,pc-WS1,1234,2026-12-23T17:50:00.500000Z,2026-12-23T17:50:01.000000Z,0,0,,,,,,,,\n"
            "WS1,pc-WS1,1234,2026-12-23T17:50:01.000000Z,2026-12-23T17:50:02.000000Z,3,630,"
            "1.000,1.096,1.200,1.200,1.200,0.300,0.500,0.200\n"
            "WS1,pc-WS1,1234,2026-12-23T17:50:02.000000Z,2026-12-23T17:50:03.000000Z,2,420,"
            "1.000,1.000,1.296,1.296,1.300,0.300,0.500,0.200\n"
            "WS1,pc-WS1,1234,2026-12-23T17:50:03.000000Z,2026-12-23T17:50:03.500000Z,0,0,,,,,,,,\n"
            "WS3,pc-WS3,1234,2026-12-23T17:50:00.500000Z,2026-12-23T17:50:01.000000Z,0,0,,,,,,,,\n"
            "WS3,pc-WS3,1234,2026-12-23T17:50:01.000000Z,2026-12-23T17:50:02.000000Z,2,420,"
            "2.000,2.000,2.000,2.000,2.000,0.300,0.500,0.200\n");
  EXPECT_EQ(result.err, "");
}

// The rows of a table whose first column is `name`.
// The table's rows of a workstation (the incidents after the table's end are not rows).
std::vector<std::string> rowsOf(const std::string& table, const std::string& name) {
  std::vector<std::string> rows;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) break;
    if (line.starts_with(name + " ")) rows.push_back(line);
  }
  return rows;
}

bool gnuplotInstalled();

// Two runs of WS1 appended to one file are one workstation, its latest run, the earlier
// one named; --all-runs counts both. --expect names the workstations missing, first: WS4
// has no record, ws5's is empty. Only a fleet that ran clean is status 0.
TEST_F(ReportFolder, TheLatestRunOfEachWorkstationAndTheExpectedOnesMissing) {
  writeText(folder + "/WS1.jsonl",
            startLine("WS1", at(20)) + intervalLine("WS1", at(21), {1000}) +
                endLine("WS1", at(21.5), "duration"),
            true);
  writeText(folder + "/ws5.jsonl", "");

  const Result latest = runReport({"--wide", "--expect", "ws[1-5]", folder});
  EXPECT_EQ(latest.status, 3);
  const std::vector<std::string> ws1 = rowsOf(latest.out, "WS1");
  ASSERT_EQ(ws1.size(), 1u) << latest.out;
  EXPECT_THAT(ws1[0], StartsWith("WS1          2026-12-23 17:50:20  2026-12-23 17:50:21"));
  EXPECT_THAT(latest.err, HasSubstr("tav49-report: earlier runs left out (--all-runs counts "
                                    "them): WS1 (2026-12-23 17:50:00)\n"));
  const std::size_t header = latest.out.find('\n', latest.out.find('\n') + 1) + 1;
  EXPECT_EQ(
      latest.out.substr(header, latest.out.find("WS2") - header),
      "ws4          -                    -                         -         -           -       "
      "-       -       -         -       -      -  no record\n"
      "ws5          -                    -                         -         -           -       "
      "-       -       -         -       -      -  no start line\n")
      << latest.out;
  EXPECT_THAT(latest.out, HasSubstr("fleet (3) "));
  EXPECT_THAT(latest.out, HasSubstr("2 missing, 1 time, 1 trap, 1 lost\n"));

  // The CSV names them too, first, with 0 passes.
  const Result csv = runReport({"--csv", "--expect", "ws[1-5]", folder});
  EXPECT_EQ(csv.status, 3);
  EXPECT_EQ(csv.out.substr(csv.out.find('\n') + 1, 40),
            "ws4,,,,,0,0,,,,,,,,\nws5,,,,,0,0,,,,,,,,\n")
      << csv.out;

  // Every run counted and none expected, the CSV reads the records once without choosing
  // runs: the same rows, messages and status as when expecting the workstations there.
  const Result allCsv = runReport({"--csv", "--all-runs", folder});
  const Result allExpected = runReport({"--csv", "--all-runs", "--expect", "WS[1-3]", folder});
  EXPECT_EQ(allCsv.out, allExpected.out);
  EXPECT_EQ(allCsv.err, allExpected.err);
  EXPECT_EQ(allCsv.status, allExpected.status);
  EXPECT_THAT(allCsv.out, StartsWith("workstation,host,pid,"));
  EXPECT_THAT(allCsv.out, HasSubstr("\nWS1,pc-WS1,1234,2026-12-23T17:50:01.000000Z,"));
  EXPECT_THAT(allCsv.out, HasSubstr("\nWS1,pc-WS1,1234,2026-12-23T17:50:21.000000Z,"));

  const Result all = runReport({"--wide", "--all-runs", folder});
  EXPECT_EQ(rowsOf(all.out, "WS1").size(), 2u) << all.out;
  EXPECT_THAT(all.out, HasSubstr("fleet (4) "));
  EXPECT_EQ(all.err.find("left out"), std::string::npos);

  const Result clean = runReport({"--expect", "WS1", folder + "/WS1.jsonl"});
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
  EXPECT_EQ(runReport({"--all-runs", folder + "/WS1.jsonl"}).status, 0);
  EXPECT_EQ(runReport({"--expect", "ws[1-2", folder}).status, 2);
  if (gnuplotInstalled()) {
    const std::string png = temporary.path() + "/fleet.png";
    EXPECT_EQ(runReport({"--expect", "ws[1-5]", "--plot", png, folder}).status, 3);
    EXPECT_EQ(readFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n") << "the key names ws4 and ws5";
  }
}

TEST_F(ReportFolder, NoReadableRecordIsStatusOne) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{folder + "/notes.txt", folder + "/old.jsonl"},
        {temporary.path() + "/nowhere"},
        {"--csv", folder + "/notes.txt"},
        {"--csv", "--all-runs", folder + "/notes.txt", folder + "/old.jsonl"},
        {"--plot", temporary.path() + "/p.png", folder + "/old.jsonl"}}) {
    const Result result = runReport(args);
    EXPECT_EQ(result.status, 1) << args.back();
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("tav49-report: no readable record\n"));
  }
  EXPECT_THAT(runReport({temporary.path() + "/nowhere"}).err,
              StartsWith("tav49-report: " + temporary.path() +
                         "/nowhere: No such file or directory; skipped\n"));
  EXPECT_FALSE(exists(temporary.path() + "/p.png"));
}

TEST(ReportUsage, UsageErrorsAreStatusTwo) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--csv"},
                                               {"--bogus", "x"},
                                               {"--plot"},
                                               {"--plot", "a.jpg", "x"},
                                               {"--csv", "--live", "x"},
                                               {"--live", "x"}}) {
    const Result result = runReport(args);
    EXPECT_EQ(result.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_THAT(result.err, HasSubstr("Try tav49-report --help."));
    EXPECT_EQ(result.out, "");
  }
  EXPECT_THAT(runReport({"--live", "x"}).err, HasSubstr("--live needs a terminal"));
  const Result help = runReport({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, StartsWith("Usage: tav49-report"));
  EXPECT_EQ(runReport({"--version"}).out, "tav49-report " TAV49_VERSION "\n");
}

// Output that cannot be written ends the report as its failures do: one line on standard
// error and status 1; the usage and the version as well as the table. With standard error
// closed, a usage error has nowhere to be told: status 1 alone.
TEST_F(ReportFolder, OutputThatCannotBeWrittenIsOneLineOnStandardErrorAndStatusOne) {
  const std::string closedOutput = "tav49-report: error 9: Bad file descriptor (write output)\n";
  const std::string fullOutput = "tav49-report: error 28: No space left on device (write output)\n";
  const struct {
    std::vector<std::string> args;
    Redirect redirect;
    std::string lastLine;
  } cases[] = {
      {{"--help"}, {.fd = 1}, closedOutput},
      {{"--version"}, {.fd = 1}, closedOutput},
      {{"--help"}, {.fd = 1, .path = "/dev/full"}, fullOutput},
      {{folder}, {.fd = 1, .path = "/dev/full"}, fullOutput},
      {{"--bogus", folder}, {.fd = 2}, ""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.args[0] + (each.redirect.path ? " > " : " closing ") +
                 std::to_string(each.redirect.fd));
    const Result result = runReport(each.args, each.redirect);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    if (each.lastLine.empty()) continue;
    ASSERT_GE(result.err.size(), each.lastLine.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - each.lastLine.size()), each.lastLine);
  }
}

bool gnuplotInstalled() {
  return access("/usr/bin/gnuplot", X_OK) == 0;
}

// Big-endian 32-bit number at a byte offset.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST_F(ReportFolder, PlotWritesAnImageOfTheExpectedSize) {
  if (!gnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed (Debian package gnuplot-nox)";
  // A name gnuplot must not take as its own syntax, and an image name with a quote.
  writeText(folder + "/WS4.jsonl", startLine("it's\\") + intervalLine("it's\\", at(1), {3000}) +
                                       intervalLine("it's\\", at(4), {3500}) +
                                       endLine("it's\\", at(4.5), "passes"));
  const std::string png = temporary.path() + "/fleet 'plot'.png";
  const Result result = runReport({"--plot", png, folder});
  EXPECT_EQ(result.status, 3) << result.err;           // two files skipped, WS3 lost
  EXPECT_THAT(result.err, Not(HasSubstr("gnuplot")));  // no warning from gnuplot either
  const std::string image = readFile(png);
  ASSERT_GE(image.size(), 24u);
  EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(image.substr(12, 4), "IHDR");
  EXPECT_EQ(bigEndian(image, 16), 1600u);
  EXPECT_EQ(bigEndian(image, 20), 1200u);

  const std::string svg = temporary.path() + "/fleet.svg";
  EXPECT_EQ(runReport({"--plot", svg, folder + "/WS1.jsonl", folder + "/WS4.jsonl"}).status, 0);
  const std::string drawing = readFile(svg);
  EXPECT_THAT(drawing, HasSubstr("<svg"));
  EXPECT_THAT(drawing, HasSubstr("width=\"1600\" height=\"1200\""));
  EXPECT_THAT(drawing, HasSubstr("</svg>"));
  // Only the images: no temporary file is left beside them.
  EXPECT_EQ(listDirectory(temporary.path()).size(), 3u);
}

TEST_F(ReportFolder, PlotOfMoreThanTenWorkstationsDrawsItsHeatMap) {
  if (!gnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed (Debian package gnuplot-nox)";
  for (int i = 4; i <= 12; ++i) {
    const std::string name = "WS" + std::to_string(i);
    writeText(folder + "/" + name + ".jsonl",
              startLine(name, at(0.5)) + intervalLine(name, at(1), {1000u * i}) +
                  intervalLine(name, at(3), {1000u * i}) + endLine(name, at(4.5), "duration"));
  }
  const std::string svg = temporary.path() + "/fleet.svg";
  const Result result = runReport({"--plot", svg, folder});
  EXPECT_EQ(result.status, 3) << result.err;  // two files skipped
  EXPECT_THAT(result.err, Not(HasSubstr("error")));
  const std::string drawing = readFile(svg);
  EXPECT_THAT(drawing, HasSubstr("a row per workstation, worst at the top"));
  EXPECT_THAT(drawing, HasSubstr("</svg>"));
}

// Headless Chromium from Debian opens the page from disk, with a profile of its own and
// nothing that would go to the network; the test reads what it rendered.
Result chromium(const std::string& profile, std::vector<std::string> args) {
  std::vector<std::string> words = {"--headless",
                                    "--disable-gpu",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--user-data-dir=" + profile};
  // Its sandbox refuses to run as root.
  if (geteuid() == 0) words.push_back("--no-sandbox");
  words.insert(words.end(), args.begin(), args.end());
  return runProgram("/usr/bin/chromium", words);
}

TEST_F(ReportFolder, HtmlPageIsWholeInItselfAndABrowserRendersIt) {
  if (!gnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed (Debian package gnuplot-nox)";
  writeText(folder + "/WS4.jsonl", startLine("<b>&", at(0.5)) +
                                       intervalLine("<b>&", at(1), {3000}) +
                                       endLine("<b>&", at(2.5), "duration"));
  const std::string page = temporary.path() + "/fleet.html";
  const Result result = runReport({"--html", page, folder});
  ASSERT_EQ(result.status, 3) << result.err;  // two files skipped
  const std::string html = readFile(page);
  EXPECT_THAT(html, StartsWith("<!DOCTYPE html>\n"));
  EXPECT_THAT(html, HasSubstr("<svg"));
  EXPECT_THAT(html, HasSubstr("&lt;b&gt;&amp;"));
  EXPECT_THAT(html, Not(HasSubstr("<b>&")));
  // Nothing fetched: no link, script or image source but the SVG's own data.
  for (const char* fetch : {"<link", "<script", "src=", "url(", "@import"}) {
    EXPECT_THAT(html, Not(HasSubstr(fetch))) << fetch;
  }

  if (access("/usr/bin/chromium", X_OK) != 0) {
    GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  }
  const std::string url = "file://" + page;
  const Result dom = chromium(temporary.path() + "/profile-dom", {"--dump-dom", url});
  ASSERT_EQ(dom.status, 0) << dom.err;
  EXPECT_THAT(dom.out, HasSubstr("<h1>Tav49 fleet: 4 workstations, 2026-12-23 17:50:00 to "
                                 "17:50:09 UTC</h1>"));
  EXPECT_THAT(dom.out, HasSubstr("<li>WS2  17:50:09  failed: trap: error 5: Input/output error "
                                 "(open WS2) (after 6.5 s without a pass)</li>"));
  EXPECT_THAT(dom.out, HasSubstr("<tr class=\"fleet\"><td>fleet (4)</td>"));
  EXPECT_THAT(dom.out, HasSubstr("<td>&lt;b&gt;&amp;</td>"));  // a name is text, not markup
  EXPECT_THAT(dom.out, HasSubstr("</svg>"));

  // A phone's screen: the screenshot is of the size asked for.
  const std::string shot = temporary.path() + "/page.png";
  const Result screenshot = chromium(temporary.path() + "/profile-shot",
                                     {"--screenshot=" + shot, "--window-size=412,915", url});
  ASSERT_EQ(screenshot.status, 0) << screenshot.err;
  const std::string image = readFile(shot);
  ASSERT_GE(image.size(), 24u);
  EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(bigEndian(image, 16), 412u);
  EXPECT_EQ(bigEndian(image, 20), 915u);
}

TEST_F(ReportFolder, PlotWithoutGnuplotNamesThePackage) {
  const std::string png = temporary.path() + "/p.png";
  const std::string path = "PATH=" + temporary.path();  // no gnuplot on this PATH
  // Through env(1), so that only the report's PATH changes.
  const std::string command = "env '" + path + "' '" TAV49_REPORT_BINARY "' --plot '" + png +
                              "' '" + folder + "' 2>'" + temporary.path() + "/err'";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_THAT(readFile(temporary.path() + "/err"),
              HasSubstr("gnuplot not found; install the Debian package gnuplot-nox"));
  EXPECT_EQ(listDirectory(temporary.path()).size(), 2u);  // the records and err: no image
}

// The columns of a table row, split at blanks.
std::vector<std::string> columnsOf(const std::string& row) {
  std::vector<std::string> columns;
  std::istringstream words(row);
  for (std::string word; words >> word;) columns.push_back(word);
  return columns;
}

// Records that tav49 itself wrote, ended by a count within its first second, by a time,
// and by a signal: the report counts every pass the end line counts, over the span from
// the start line to the end line.
TEST(ReportOfRealRecords, PassesAndPaceAreTheRecordsOwn) {
  const struct {
    std::vector<std::string> args;
    int signal;        // sent once the run is under way; 0 for none
    int reportStatus;  // 3 for a run that did not end clean
  } cases[] = {
      {{"--passes", "40"}, 0, 0},
      {{"--duration", "2"}, 0, 0},
      {{}, SIGTERM, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TemporaryDirectory dir;
    std::vector<std::string> args = {"--log", "run.jsonl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("WS1");
    TerminalSession session({.args = args, .directory = dir.path()});
    if (c.signal != 0) {
      // Under way: the start line and a first second's interval line are written.
      ASSERT_TRUE(session.waitUntil(
          [&] {
            const std::string record = readFile(dir.path() + "/run.jsonl");
            return std::count(record.begin(), record.end(), '\n') >= 2;
          },
          30))
          << readFile(dir.path() + "/run.jsonl");
      session.signal(c.signal);
    }
    ASSERT_TRUE(session.waitForExit(30).exited);

    const std::string record = readFile(dir.path() + "/run.jsonl");
    const std::string start = record.substr(0, record.find('\n'));
    const std::string end = record.substr(record.rfind('\n', record.size() - 2) + 1);
    ASSERT_EQ(textField(end, "type"), "end") << record;
    const long long passes = numberField(end, "passes_completed");
    const double seconds = secondsOf(textField(end, "time")) - secondsOf(textField(start, "time"));

    const Result result = runReport({"--wide", dir.path() + "/run.jsonl"});
    ASSERT_EQ(result.status, c.reportStatus) << result.err;
    const std::string row = result.out.substr(result.out.find("\nWS1 ") + 1);
    const std::vector<std::string> columns = columnsOf(row.substr(0, row.find('\n')));
    ASSERT_GE(columns.size(), 7u) << result.out;
    EXPECT_EQ(columns[5], std::to_string(passes)) << result.out;
    EXPECT_NEAR(std::atof(columns[6].c_str()), passes / seconds, 0.05 + passes / seconds * 1e-5)
        << result.out << record;
  }
}

// The status of a shell command line (bash, for pipefail).
int shellStatus(const std::string& command) {
  const std::string line = "bash -c '" + command + "'";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file name and a record whose texts would drive the terminal they are shown on.
TEST_F(ReportFolder, NoMessageDrivesTheTerminalAndSkippedLinesAreCountedInTheStatus) {
  writeText(folder + "/x\x1b]0;NAME\x07.jsonl", "not a record\n");
  writeText(folder + "/v.jsonl", startLine("WS5", at(0), "\x1b]0;OWNED\a\x1b[2J\x1b[5m"));
  writeText(folder + "/t.jsonl", startLine("WS6") +
                                     "{\"type\":\"\\u001b[2J\"}\n{\"type\":\"\\u009b2J\"}\n" +
                                     intervalLine("WS6", at(1), {1000}));
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{}, std::vector<std::string>{"--csv"}}) {
    std::vector<std::string> args = mode;
    args.push_back(folder);
    const Result result = runReport(args);
    EXPECT_EQ(result.status, 3) << result.err;
    for (const char control : {'\x1b', '\x07', '\x9b'}) {
      EXPECT_EQ(result.err.find(control), std::string::npos) << result.err;
      EXPECT_EQ(result.out.find(control), std::string::npos) << result.out;
    }
    EXPECT_THAT(result.err, HasSubstr("/x?]0;NAME?.jsonl: not a run record"));
    EXPECT_THAT(result.err, HasSubstr("version \"?]0;OWNED??[2J?[5m\""));
    EXPECT_THAT(result.err, HasSubstr("t.jsonl:2: unknown line type \"?[2J\"; line skipped"));
    EXPECT_THAT(result.err, HasSubstr("t.jsonl:3: unknown line type \"?2J\"; line skipped"));
    EXPECT_THAT(result.err, HasSubstr("t.jsonl: 2 of 4 lines skipped"));
  }
  // Every record read whole: status 0.
  EXPECT_EQ(runReport({folder + "/WS1.jsonl"}).status, 0);
}

// Five runs started together append to one file: every run and every pass is counted.
TEST(ReportOfRealRecords, RunsAppendingToOneFileAtOnceAreEachTheirOwn) {
  TemporaryDirectory dir;
  std::vector<std::unique_ptr<TerminalSession>> sessions;
  for (int p = 1; p <= 5; ++p) {
    sessions.push_back(std::make_unique<TerminalSession>(
        SessionOptions{.args = {"--log", "all.jsonl", "--duration", "2",
                                std::string("P").append(std::to_string(p))},
                       .directory = dir.path()}));
  }
  for (auto& session : sessions) ASSERT_TRUE(session->waitForExit(30).exited);
  const Record record = readRecord(dir.path() + "/all.jsonl");
  long long endPasses = 0;
  for (const std::string& end : linesOfType(record, "end")) {
    endPasses += numberField(end, "passes_completed");
  }
  ASSERT_EQ(linesOfType(record, "end").size(), 5u);

  const Result result = runReport({"--wide", dir.path() + "/all.jsonl"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string fleetRow = result.out.substr(result.out.find("\nfleet (5)") + 1);
  const std::vector<std::string> columns = columnsOf(fleetRow.substr(0, fleetRow.find('\n')));
  ASSERT_GE(columns.size(), 7u) << result.out;
  EXPECT_EQ(columns[6], std::to_string(endPasses)) << result.out;
  for (int p = 1; p <= 5; ++p) {
    EXPECT_THAT(result.out, HasSubstr(std::string("\nP").append(std::to_string(p)).append(" ")))
        << result.out;
  }
  EXPECT_THAT(result.out, HasSubstr("5 time")) << result.out;
}

TEST_F(ReportFolder, ManyRecordsAreReadWithFewDescriptors) {
  const std::string many = temporary.path() + "/many";
  mkdir(many.c_str(), 0755);
  for (int i = 0; i < 300; ++i) {
    const std::string name = std::string("W").append(std::to_string(i));
    writeText(many + "/" + name + ".jsonl", startLine(name, at(0.5)) +
                                                intervalLine(name, at(1), {1000}) +
                                                endLine(name, at(1.5), "duration"));
  }
  const std::string err = temporary.path() + "/err";
  EXPECT_EQ(shellStatus("ulimit -n 40 && \"" TAV49_REPORT_BINARY "\" \"" + many + "\" >\"" +
                        temporary.path() + "/out\" 2>\"" + err + "\""),
            0)
      << readFile(err);
  EXPECT_EQ(readFile(err), "");
  EXPECT_THAT(readFile(temporary.path() + "/out"), HasSubstr("fleet (300)"));
}

// The CSV is read a few files at a time: a long record first and many short ones after it
// still give each file's rows together, in file order; the bad line is named once.
TEST_F(ReportFolder, CsvRowsComeInFileOrderWhicheverFileIsReadFirst) {
  const std::string many = temporary.path() + "/many";
  mkdir(many.c_str(), 0755);
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    const std::string name = (i < 10 ? "W0" : "W") + std::to_string(i);
    names.push_back(name);
    const int seconds = i == 0 ? 3000 : 2;
    std::string record = startLine(name, at(0.5));
    for (int s = 1; s <= seconds; ++s) record += intervalLine(name, at(s), {1000});
    if (i == 17) record += "{\"type\":\"interval\",\n";
    writeText(many + "/" + name + ".jsonl", record + endLine(name, at(seconds + 0.5), "duration"));
  }
  const Result result = runReport({"--csv", many});
  EXPECT_EQ(result.status, 3) << "a line of W17 is bad";
  std::vector<std::string> order;
  std::size_t rows = 0;
  std::istringstream lines(result.out);
  std::string line;
  std::getline(lines, line);  // the heading
  for (; std::getline(lines, line); ++rows) {
    const std::string name = line.substr(0, line.find(','));
    if (order.empty() || order.back() != name) order.push_back(name);
  }
  EXPECT_EQ(order, names);
  EXPECT_EQ(rows, 3001u + 39 * 3);  // a row a second from the start line to the end line
  EXPECT_THAT(result.err, HasSubstr("W17.jsonl:4: "));
  EXPECT_EQ(result.err.find("line skipped"), result.err.rfind("line skipped")) << result.err;
}

TEST_F(ReportFolder, OnlyRegularFilesAreReadAndEachOnce) {
  const std::string scan = temporary.path() + "/scan";
  mkdir(scan.c_str(), 0755);
  writeText(scan + "/a.jsonl",
            startLine("A") + intervalLine("A", at(1), {1000}) + endLine("A", at(1.5), "passes"));
  ASSERT_EQ(symlink("/dev/zero", (scan + "/zero.jsonl").c_str()), 0);
  ASSERT_EQ(symlink("a.jsonl", (scan + "/link.jsonl").c_str()), 0);
  ASSERT_EQ(mkfifo((scan + "/fifo.jsonl").c_str(), 0644), 0);
  mkdir((scan + "/sub").c_str(), 0755);
  const Result result = runReport({scan, scan + "/./a.jsonl", scan + "/a.jsonl"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(result.out, HasSubstr("fleet (1)"));
  // Named, a device is named and skipped, never read.
  const Result named = runReport({scan + "/zero.jsonl", scan + "/a.jsonl"});
  EXPECT_EQ(named.status, 3);
  EXPECT_THAT(named.err, HasSubstr("zero.jsonl: not a regular file; skipped"));
}

TEST_F(ReportFolder, PlotTakesGnuplotOnlyFromAbsoluteFoldersAndAnEmptyImageIsAnError) {
  // A folder of the share with its own gnuplot, which would draw nothing.
  const std::string share = temporary.path() + "/share";
  mkdir(share.c_str(), 0755);
  const std::string fake = "#!/bin/sh\ncat >/dev/null\ntouch \"$0.ran\"\n";
  writeText(share + "/gnuplot", fake);
  chmod((share + "/gnuplot").c_str(), 0755);
  const std::string png = temporary.path() + "/p.png";
  const std::string err = temporary.path() + "/err";
  const std::string report = "\"" TAV49_REPORT_BINARY "\" --plot \"" + png + "\" \"" + folder +
                             "/WS1.jsonl\" 2>\"" + err + "\"";
  EXPECT_EQ(shellStatus("cd \"" + share + "\" && PATH=.:bin:/nonexistent " + report), 1);
  EXPECT_THAT(readFile(err), HasSubstr("gnuplot not found"));
  EXPECT_NE(access((share + "/gnuplot.ran").c_str(), F_OK), 0);
  // From an absolute folder it runs; an image it did not draw is an error, and no file is left.
  EXPECT_EQ(shellStatus("PATH=\"" + share + "\":/usr/bin:/bin " + report), 1);
  EXPECT_EQ(access((share + "/gnuplot.ran").c_str(), F_OK), 0);
  EXPECT_THAT(readFile(err), HasSubstr("gnuplot drew no image"));
  EXPECT_THAT(listDirectory(temporary.path()), ::testing::ElementsAre("err", "records", "share"));
}

TEST_F(ReportFolder, APlotEndedByASignalLeavesNoFileBehind) {
  const std::string bin = temporary.path() + "/bin";
  mkdir(bin.c_str(), 0755);
  // A gnuplot that takes the program, says it is drawing, and waits to be ended.
  writeText(bin + "/gnuplot", "#!/bin/sh\ncat >/dev/null\necho $$ >\"$0.pid\"\nexec sleep 600\n");
  chmod((bin + "/gnuplot").c_str(), 0755);
  const std::string png = temporary.path() + "/out.png";
  const std::string path = "PATH=" + bin + ":/usr/bin:/bin";
  std::vector<std::string> words = {TAV49_REPORT_BINARY, "--plot", png, folder + "/WS1.jsonl"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = {path};
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t report = -1;
  ASSERT_EQ(posix_spawn(&report, TAV49_REPORT_BINARY, nullptr, nullptr, argv.data(), envp.data()),
            0);
  // The pid file appears once gnuplot has the whole program; bounded by the test's timeout.
  std::string gnuplotPid;
  for (int tries = 0; tries < 6000 && gnuplotPid.empty(); ++tries) {
    gnuplotPid = readFile(bin + "/gnuplot.pid");
    if (gnuplotPid.empty()) usleep(10'000);
  }
  ASSERT_FALSE(gnuplotPid.empty());
  kill(report, SIGTERM);
  int status = 0;
  waitpid(report, &status, 0);
  kill(std::atoi(gnuplotPid.c_str()), SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_THAT(listDirectory(temporary.path()), ::testing::ElementsAre("bin", "records"));
}

TEST_F(ReportFolder, AReaderThatGoesAwayEndsTheReportQuietly) {
  const std::string big = temporary.path() + "/big.jsonl";
  std::string record = startLine("BIG", at(0.5));
  for (int s = 1; s <= 3000; ++s) record += intervalLine("BIG", at(s), {1000});
  record += endLine("BIG", at(3000.5), "duration");
  writeText(big, record);
  const std::string err = temporary.path() + "/err";
  for (const char* mode : {"--csv", ""}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(
        shellStatus(std::string("set -o pipefail; \"" TAV49_REPORT_BINARY "\" ") + mode + " \"" +
                    big + "\" \"" + big + "\" 2>\"" + err + "\" | head -c 10 >/dev/null"),
        0);
    EXPECT_EQ(readFile(err), "");
  }
}

// The live view: WS1 writes a line each second, WS2 has stopped.
std::string nowInterval(const std::string& name, std::int64_t second) {
  return intervalLine(name, second * kMicrosPerSecond, {1500, 1600});
}

std::int64_t nowSecond() {
  return time(nullptr);
}

int rowOf(const TerminalSession& session, const std::string& name) {
  for (int row = 7; row <= 23; ++row) {
    if (session.text(row, 1, 12).rfind(name + " ", 0) == 0) return row;
  }
  return 0;
}

TEST(ReportLive, FollowsTheRecordsShowsAStallInRedAndEndsOnQ) {
  TemporaryDirectory temporary;
  const std::string ws1 = temporary.path() + "/WS1.jsonl";
  const std::string ws2 = temporary.path() + "/WS2.jsonl";
  const std::int64_t begin = nowSecond();
  writeText(ws1, startLine("WS1", (begin - 2) * kMicrosPerSecond) + nowInterval("WS1", begin - 2));
  writeText(ws2, startLine("WS2", (begin - 2) * kMicrosPerSecond) + nowInterval("WS2", begin - 2));

  TerminalSession session({.args = {"--live", temporary.path()}, .program = TAV49_REPORT_BINARY});
  ASSERT_TRUE(session.waitForText(1, 1, "Tav49 fleet  2 workstations")) << session.screenText();
  EXPECT_TRUE(session.waitUntil([&] { return rowOf(session, "WS1") && rowOf(session, "WS2"); }));

  // WS1 goes on, a line a second, one of them torn for a moment; WS2 says nothing more.
  std::int64_t written = begin - 2;
  const auto keepWriting = [&](double seconds) {
    const double until = static_cast<double>(time(nullptr)) + seconds;
    while (static_cast<double>(time(nullptr)) < until) {
      while (written < nowSecond() - 1) {
        const std::string line = nowInterval("WS1", ++written);
        writeText(ws1, line.substr(0, 30), true);
        session.pump(0.2);
        writeText(ws1, line.substr(30), true);
      }
      session.pump(0.2);
    }
  };
  const auto stalledShown = [&] {
    const int row = rowOf(session, "WS2");
    return row != 0 && session.text(row).find("STALLED") != std::string::npos;
  };
  keepWriting(4);
  const double deadline = static_cast<double>(time(nullptr)) + 10;
  while (!stalledShown() && static_cast<double>(time(nullptr)) < deadline) keepWriting(1);
  ASSERT_TRUE(stalledShown()) << session.screenText();
  const int stalledRow = rowOf(session, "WS2");
  EXPECT_EQ(stalledRow, 7) << "the stalled workstation comes first";
  EXPECT_EQ(session.cell(stalledRow, 1).foreground, 12);  // light red
  const int ws1Row = rowOf(session, "WS1");
  EXPECT_THAT(session.text(ws1Row), HasSubstr("running"));
  EXPECT_NE(session.cell(ws1Row, 1).foreground, 12);
  EXPECT_THAT(session.text(1), HasSubstr("1 stalled"));
  EXPECT_EQ(session.text(25, 1, 7), "q quits");  // the torn lines were no error

  // The seconds since its last line count up.
  const auto since = [&] {
    long seconds = -1;
    std::sscanf(session.text(rowOf(session, "WS2"), 52, 61).c_str(), "%ld", &seconds);
    return seconds;
  };
  const long before = since();
  keepWriting(2);
  EXPECT_GT(since(), before) << session.screenText();

  // A resize repaints; q ends the view with the terminal given back.
  session.resize(30, 100);
  keepWriting(1.5);
  EXPECT_THAT(session.text(1), HasSubstr("Tav49 fleet"));
  session.type("q");
  const ExitStatus status = session.waitForExit(5);
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow()));
  EXPECT_TRUE(session.cursorVisible());
}

TEST(ReportLive, ASignalEndsItWithTheTerminalGivenBack) {
  TemporaryDirectory temporary;
  writeText(temporary.path() + "/WS1.jsonl", startLine("WS1"));
  TerminalSession session({.args = {"--live", temporary.path()}, .program = TAV49_REPORT_BINARY});
  ASSERT_TRUE(session.waitForText(1, 1, "Tav49 fleet")) << session.screenText();
  session.signal(SIGTERM);
  const ExitStatus status = session.waitForExit(5);
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 128 + SIGTERM);
  EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow()));
  EXPECT_TRUE(session.cursorVisible());
}

// The view takes the terminal's whole width: on 100 columns the cause of a trap and the
// fleet's passes are whole where 80 columns cut them; a resize redraws it at the new width.
TEST(ReportLive, TakesTheTerminalsFullWidth) {
  TemporaryDirectory temporary;
  writeText(temporary.path() + "/WS1.jsonl",
            startLine("WS1", at(0)) + intervalLine("WS1", at(1), {1000, 1000, 1000}) +
                endLine("WS1", at(1.5), "trap", "error 28: disk full", 1, 3));
  TerminalSession session(
      {.args = {"--live", temporary.path()}, .columns = 100, .program = TAV49_REPORT_BINARY});
  ASSERT_TRUE(session.waitUntil([&] { return rowOf(session, "WS1") != 0; }))
      << session.screenText();
  const int row = rowOf(session, "WS1");
  EXPECT_EQ(session.text(row, 64, 100), "ended: trap: error 28: disk full     ")
      << session.screenText();
  EXPECT_EQ(session.text(5, 64, 100), "3 passes since 17:50:00              ");
  std::string rule;
  for (int i = 0; i < 100; ++i) rule += "\u2500";
  EXPECT_EQ(session.text(6, 1, 100), rule);

  session.resize(25, 80);
  EXPECT_TRUE(session.waitUntil([&] { return session.text(row, 64, 80) == "ended: trap: erro"; }))
      << session.screenText();
  EXPECT_EQ(session.text(1, 1, 27), "Tav49 fleet  1 workstations");
  session.type("q");
  const ExitStatus status = session.waitForExit(5);
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
}

TEST(ReportLive, ATerminalSmallerThan80x25IsRefusedBeforeItIsTaken) {
  TemporaryDirectory temporary;
  writeText(temporary.path() + "/WS1.jsonl", startLine("WS1"));
  TerminalSession session({.args = {"--live", temporary.path()},
                           .rows = 20,
                           .columns = 70,
                           .program = TAV49_REPORT_BINARY,
                           .errorsOnTerminal = true});
  const ExitStatus status = session.waitForExit(10);
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 1);
  EXPECT_THAT(session.screenText(), HasSubstr("the terminal is 70x20; it needs at least 80x25"));
  EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow()));
}

TEST(ReportLive, FollowsAFileMadeAgainOrRewrittenAsTailFDoes) {
  TemporaryDirectory temporary;
  const std::string file = temporary.path() + "/r.jsonl";
  writeText(file, startLine("OLD") + intervalLine("OLD", at(1), {1000}));
  TerminalSession session({.args = {"--live", temporary.path()}, .program = TAV49_REPORT_BINARY});
  ASSERT_TRUE(session.waitUntil([&] { return rowOf(session, "OLD") != 0; }))
      << session.screenText();

  // Deleted and made again, larger: the new run only.
  unlink(file.c_str());
  writeText(file, startLine("NEW", at(5)) + intervalLine("NEW", at(6), {1000}) +
                      intervalLine("NEW", at(7), {1000}) + intervalLine("NEW", at(8), {1000}));
  EXPECT_TRUE(session.waitUntil([&] {
    return rowOf(session, "NEW") != 0 && rowOf(session, "OLD") == 0;
  })) << session.screenText();
  EXPECT_THAT(session.text(1), HasSubstr("1 workstations"));

  // Rewritten in place, larger again: read anew from its start, not from the old offset.
  writeText(file, startLine("AGAIN", at(9)) + intervalLine("AGAIN", at(10), {1000}) +
                      intervalLine("AGAIN", at(11), {1000}) +
                      intervalLine("AGAIN", at(12), {1000}) +
                      intervalLine("AGAIN", at(13), {1000}));
  EXPECT_TRUE(session.waitUntil([&] {
    return rowOf(session, "AGAIN") != 0 && rowOf(session, "NEW") == 0;
  })) << session.screenText();
  session.type("q");
  const ExitStatus status = session.waitForExit(5);
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0) << "no line of it was bad";
}

TEST(ReportLive, FollowsManyRecordsWithFewDescriptorsAndFindsNewOnes) {
  TemporaryDirectory temporary;
  for (int i = 0; i < 60; ++i) {
    const std::string name = std::string("W").append(std::to_string(i));
    writeText(temporary.path() + "/" + name + ".jsonl", startLine(name));
  }
  TerminalSession session(
      {.args = {"--live", temporary.path()}, .program = TAV49_REPORT_BINARY, .beforeExec = [] {
         const rlimit limit{24, 24};
         setrlimit(RLIMIT_NOFILE, &limit);
       }});
  ASSERT_TRUE(session.waitForText(1, 1, "Tav49 fleet  60 workstations")) << session.screenText();
  writeText(temporary.path() + "/NEW.jsonl", startLine("NEW"));
  EXPECT_TRUE(session.waitForText(1, 1, "Tav49 fleet  61 workstations")) << session.screenText();
  session.type("q");
  const ExitStatus status = session.waitForExit(5);
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
}

}  // namespace
}  // namespace tav49
