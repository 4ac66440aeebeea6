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

#include "record_lines.h"
#include "record_reading.h"
#include "terminal_session.h"

extern char** environ;

namespace tav49 {
namespace {

using ::testing::HasSubstr;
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

// Runs tav49-report with the arguments, standard input from /dev/null, and collects both
// outputs (but for a redirected one).
Result runReport(const std::vector<std::string>& args, std::optional<Redirect> redirect = {}) {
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
  std::vector<std::string> words = {TAV49_REPORT_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, TAV49_REPORT_BINARY, &actions, nullptr, argv.data(), environ), 0);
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

void writeText(const std::string& path, const std::string& text, bool append = false) {
  std::ofstream out(path, append ? std::ios::app | std::ios::binary : std::ios::binary);
  out << text;
}

// A share's folder: three workstations, WS2 slow and trapped, WS3 still writing (its
// last line torn), and two files that are not records of this version.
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

TEST_F(ReportFolder, TableRanksTheWorstFirstAndNamesTheSkippedFiles) {
  const Result result = runReport({folder});
  EXPECT_EQ(result.status, 0) << result.err;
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
          "2.000   2.000   2.000     2.000   2.000    0.5  running\n"
          "WS1          2026-12-23 17:50:00  2026-12-23 17:50:03       5       1.7       350.0   "
          "1.096   1.296   1.296     1.296   1.300    0.5  time\n" +
          rule + "\n" +
          "fleet (3)    2026-12-23 17:50:00  2026-12-23 17:50:09       9       1.0       210.0   "
          "1.296  23.936  23.936    23.936  24.000    6.5  1 time, 1 trap, 1 running\n");
  EXPECT_EQ(result.err, "tav49-report: " + folder +
                            "/notes.txt: not a run record (unexpected character at "
                            "byte 1); skipped\n"
                            "tav49-report: " +
                            folder + "/old.jsonl: a record of version \"4.8\", not 4.9; skipped\n");
}

TEST_F(ReportFolder, CsvHasARowPerWorkstationAndInterval) {
  const Result result = runReport({"--csv", folder + "/WS1.jsonl", folder + "/WS3.jsonl"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "workstation,host,pid,start,end,passes,file_ops,min_ms,p50_ms,p90_ms,p99_ms,max_ms,"
            "open_max_ms,write_max_ms,close_max_ms\n"
            "WS1,pc-WS1,1234,2026-12-23T17:50:01.000000Z,2026-12-23T17:50:02.000000Z,3,630,"
            "1.000,1.096,1.200,1.200,1.200,0.300,0.500,0.200\n"
            "WS1,pc-WS1,1234,2026-12-23T17:50:02.000000Z,2026-12-23T17:50:03.000000Z,2,420,"
            "1.000,1.000,1.296,1.296,1.300,0.300,0.500,0.200\n"
            "WS3,pc-WS3,1234,2026-12-23T17:50:01.000000Z,2026-12-23T17:50:02.000000Z,2,420,"
            "2.000,2.000,2.000,2.000,2.000,0.300,0.500,0.200\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(ReportFolder, NoReadableRecordIsStatusOne) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{folder + "/notes.txt", folder + "/old.jsonl"},
        {temporary.path() + "/nowhere"},
        {"--csv", folder + "/notes.txt"},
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
  writeText(folder + "/WS4.jsonl", startLine("it's\\\\") + intervalLine("it's\\\\", at(1), {3000}) +
                                       intervalLine("it's\\\\", at(4), {3500}));
  const std::string png = temporary.path() + "/fleet 'plot'.png";
  const Result result = runReport({"--plot", png, folder});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string image = readFile(png);
  ASSERT_GE(image.size(), 24u);
  EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(image.substr(12, 4), "IHDR");
  EXPECT_EQ(bigEndian(image, 16), 1600u);
  EXPECT_EQ(bigEndian(image, 20), 1200u);

  const std::string svg = temporary.path() + "/fleet.svg";
  EXPECT_EQ(runReport({"--plot", svg, folder}).status, 0);
  const std::string drawing = readFile(svg);
  EXPECT_THAT(drawing, HasSubstr("<svg"));
  EXPECT_THAT(drawing, HasSubstr("width=\"1600\" height=\"1200\""));
  EXPECT_THAT(drawing, HasSubstr("</svg>"));
  // Only the images: no temporary file is left beside them.
  EXPECT_EQ(listDirectory(temporary.path()).size(), 3u);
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
    int signal;  // sent once the run is under way; 0 for none
  } cases[] = {
      {{"--passes", "40"}, 0},
      {{"--duration", "2"}, 0},
      {{}, SIGTERM},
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

    const Result result = runReport({dir.path() + "/run.jsonl"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string row = result.out.substr(result.out.find("\nWS1 ") + 1);
    const std::vector<std::string> columns = columnsOf(row.substr(0, row.find('\n')));
    ASSERT_GE(columns.size(), 7u) << result.out;
    EXPECT_EQ(columns[5], std::to_string(passes)) << result.out;
    EXPECT_NEAR(std::atof(columns[6].c_str()), passes / seconds, 0.05 + passes / seconds * 1e-5)
        << result.out << record;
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

}  // namespace
}  // namespace tav49
