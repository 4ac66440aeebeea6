// tav49-report: reads the run records of many workstations (tav49 --log) and shows the
// fleet: a table, CSV of the intervals, a plot through gnuplot, or a live view.
#include <string.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "app/live_view.h"
#include "base/failure.h"
#include "base/version.h"
#include "host/gnuplot.h"
#include "host/process.h"
#include "report/display_text.h"
#include "report/fleet.h"
#include "report/fleet_table.h"
#include "report/host_list.h"
#include "report/html_page.h"
#include "report/incidents.h"
#include "report/interval_csv.h"
#include "report/live_screen.h"
#include "report/narrow_table.h"
#include "report/plot_data.h"
#include "report/record_files.h"
#include "report/run_selection.h"
#include "report/run_spans.h"

namespace {

constexpr const char kUsage[] =
    "Usage: tav49-report [--wide | --csv | --plot FILE | --html FILE | --live]\n"
    "                    [--all-runs] [--expect HOSTLIST] [--] RECORD...\n"
    "Reads the run records that tav49 --log writes; a RECORD is a file or a folder of them.\n"
    "  (none)       an 80-column table, worst first, the fleet last, then what\n"
    "               happened in words\n"
    "  --wide       the table with every column, then the incidents\n"
    "  --csv        one CSV row per workstation and second, 0 passes where none ended\n"
    "  --plot FILE  pass times and passes per second over time, through gnuplot, as\n"
    "               FILE.png or FILE.svg\n"
    "  --html FILE  one self-contained page: the heading, incidents, table and plot\n"
    "  --live       a full-screen view that follows the records as they grow; q quits\n"
    "  --all-runs   every run of a workstation, not only its latest\n"
    "  --expect L   the workstations that should have run, as pdsh takes them\n"
    "               (ws[1-40], ws[1-3,7],db1); each one missing is a row of its own\n"
    "Exit status: 0 when every record was read whole and every workstation ran clean\n"
    "(ended by Q, --passes or --duration, none expected missing), 3 when records were\n"
    "read but not all is well (a run failed, is lost or still running, one expected is\n"
    "missing, or some files or lines could not be read: the messages say which), 1 when\n"
    "no record could be read (or on a failure), 2 for a usage error.\n";
const std::string kVersion(tav49::kVersionNumber);

enum class Mode { kTable, kWide, kCsv, kPlot, kHtml, kLive };

struct Arguments {
  Mode mode = Mode::kTable;
  std::string plotFile;
  tav49::PlotFormat format = tav49::PlotFormat::kPng;
  tav49::RunChoice choice;
  std::vector<std::string> paths;
};

// Every message is cleaned as the table cleans names: it quotes file names and texts of
// records from other machines.
void warn(const std::string& message) {
  tav49::writeAllToStandardError("tav49-report: " + tav49::printableText(message) + "\n");
}

struct UsageError {
  std::string message;
};

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

Arguments parse(int argc, const char* const* argv) {
  Arguments arguments;
  bool modeGiven = false;
  const auto setMode = [&](Mode mode, const std::string& word) {
    if (modeGiven) {
      throw UsageError{"only one of --wide, --csv, --plot, --html and --live, not also " + word};
    }
    modeGiven = true;
    arguments.mode = mode;
  };
  int i = 1;
  for (; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") {
      ++i;
      break;
    }
    if (word.rfind("--", 0) != 0) break;
    if (word == "--csv") {
      setMode(Mode::kCsv, word);
    } else if (word == "--wide") {
      setMode(Mode::kWide, word);
    } else if (word == "--html") {
      setMode(Mode::kHtml, word);
      if (i + 1 >= argc) throw UsageError{"--html needs a FILE"};
      arguments.plotFile = argv[++i];
    } else if (word == "--live") {
      setMode(Mode::kLive, word);
    } else if (word == "--plot") {
      setMode(Mode::kPlot, word);
      if (i + 1 >= argc) throw UsageError{"--plot needs a FILE ending in .png or .svg"};
      arguments.plotFile = argv[++i];
      if (endsWith(arguments.plotFile, ".png")) {
        arguments.format = tav49::PlotFormat::kPng;
      } else if (endsWith(arguments.plotFile, ".svg")) {
        arguments.format = tav49::PlotFormat::kSvg;
      } else {
        throw UsageError{"--plot needs a FILE ending in .png or .svg, not \"" + arguments.plotFile +
                         "\""};
      }
    } else if (word == "--all-runs") {
      arguments.choice.allRuns = true;
    } else if (word == "--expect") {
      if (i + 1 >= argc) throw UsageError{"--expect needs a HOSTLIST"};
      try {
        arguments.choice.expected = tav49::expandHostList(argv[++i]);
      } catch (const tav49::Failure& bad) {
        throw UsageError{bad.what()};
      }
    } else {
      throw UsageError{"unknown option " + word};
    }
  }
  for (; i < argc; ++i) arguments.paths.emplace_back(argv[i]);
  if (arguments.paths.empty()) throw UsageError{"no RECORD given"};
  if (arguments.mode == Mode::kLive && !tav49::standardInputAndOutputAreTerminals()) {
    throw UsageError{"--live needs a terminal"};
  }
  return arguments;
}

int noRecord() {
  warn("no readable record");
  return tav49::kStatusFailure;
}

// The runs the report counts, what it left out, and whether anything could not be read.
struct Chosen {
  tav49::Fleet fleet;
  tav49::ChosenRuns runs;
  bool lostAny = false;
};

// The bytes of CSV rows that the files read ahead keep until their turn (RecordFiles::
// readAll keeps under twice this): less than the rows of a day's record, so the memory
// stays near that of reading one file at a time while the reading goes about twice as
// fast.
constexpr std::size_t kRowsHeldAhead = 8 << 20;

// How many files are read at once.
unsigned readerThreads() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// The runs of the records, read a few files at a time, each file into a fleet of its own,
// put together in file order.
tav49::Fleet readRuns(tav49::RecordFiles& files, bool keepSeconds) {
  std::vector<tav49::Fleet> fleets(files.look(), tav49::Fleet(keepSeconds));
  files.readAll([&](std::size_t i) -> tav49::RecordSink& { return fleets[i]; }, readerThreads(),
                [](std::size_t) {});
  tav49::Fleet fleet(keepSeconds);
  for (tav49::Fleet& part : fleets) fleet.append(std::move(part));
  return fleet;
}

// The runs that lie far from the rest named, and the runs counted chosen from the fleet.
Chosen choose(tav49::Fleet fleet, const tav49::RecordFiles& files, const Arguments& arguments) {
  Chosen chosen{std::move(fleet), {}, files.lostAny()};
  const std::vector<bool> far = chosen.fleet.farFromTheRest();
  for (std::size_t i = 0; i < far.size(); ++i) {
    if (!far[i]) continue;
    const tav49::RunSummary& run = chosen.fleet.runs()[i];
    warn(run.source + ": the run of " + run.start.workstation + " lies far from the others (" +
         tav49::secondsText(run.first()) + " to " + tav49::secondsText(run.last()) +
         "); left out of the fleet's figures");
  }
  tav49::RunChoice choice = arguments.choice;
  choice.files = files.filePaths();
  chosen.runs = tav49::chooseRuns(chosen.fleet, choice, tav49::kStalledAfter);
  const std::string leftOut = tav49::leftOutLine(chosen.runs);
  if (!leftOut.empty()) warn(leftOut);
  return chosen;
}

// `keepSeconds` for the incidents.
Chosen readFleet(const Arguments& arguments, bool keepSeconds = false) {
  tav49::RecordFiles files(arguments.paths, kVersion, warn);
  tav49::Fleet fleet = readRuns(files, keepSeconds);
  return choose(std::move(fleet), files, arguments);
}

int statusOf(const Chosen& chosen) {
  const bool clean = tav49::ranClean(chosen.fleet, chosen.runs) && !chosen.lostAny;
  return clean ? tav49::kStatusQuit : tav49::kStatusNotAllWell;
}

// The table, then the incidents in words.
int table(const Arguments& arguments) {
  const Chosen chosen = readFleet(arguments, true);
  const tav49::Fleet& fleet = chosen.fleet;
  if (fleet.empty() && chosen.runs.missing.empty()) return noRecord();
  const std::string table =
      arguments.mode == Mode::kWide
          ? tav49::fleetTable(fleet, chosen.runs.missing)
          : tav49::fleetHeading(fleet) + "\n\n" + tav49::narrowTable(fleet, chosen.runs.missing);
  tav49::writeAllToStandardOutput(table + "\n" + tav49::incidentList(tav49::findIncidents(fleet)));
  return statusOf(chosen);
}

// The runs the CSV counts, chosen from a skim of the records that reads only their start
// and end lines; it says nothing, as the reading that follows says it all.
struct Counted {
  tav49::Fleet fleet;
  tav49::ChosenRuns runs;
};

Counted skimRuns(const Arguments& arguments) {
  tav49::RecordFiles skim(arguments.paths, kVersion, [](const std::string&) {});
  skim.skipIntervals();
  Counted counted{readRuns(skim, false), {}};
  tav49::RunChoice choice = arguments.choice;
  choice.files = skim.filePaths();
  counted.runs = tav49::chooseRuns(counted.fleet, choice, tav49::kStalledAfter);
  return counted;
}

// One reading writes the intervals of the runs counted and finds where each run lies and
// how it ended: a few files at a time, each into rows of its own, written out in file
// order as they come. The rows come before the messages of that reading (on their own
// stream); should the output's reader go away, the rest is still read for them. When
// every run counts and none is expected, the runs need no choosing, so there is no skim:
// the heading goes out with the rows of the first file that holds a run.
int csv(const Arguments& arguments) {
  const bool choosing = !arguments.choice.allRuns || !arguments.choice.expected.empty();
  const Counted counted = choosing ? skimRuns(arguments) : Counted{tav49::Fleet(), {}};
  bool gone = false;  // the output's reader went away
  const auto output = [&gone](const std::string& text) {
    if (gone) return;
    try {
      tav49::writeAllToStandardOutput(text);
    } catch (const tav49::Failure& failure) {
      if (!tav49::readerGone(failure)) throw;
      gone = true;
    }
  };
  bool headed = false;
  const auto heading = [&] {
    if (headed) return;
    headed = true;
    std::string first = tav49::IntervalCsv::kHeading;
    for (const tav49::MissingWorkstation& station : counted.runs.missing) {
      first += tav49::IntervalCsv::missingRow(station.name);
    }
    output(first);
  };
  if (!counted.fleet.empty() || !counted.runs.missing.empty()) heading();
  tav49::RecordFiles files(arguments.paths, kVersion, warn);
  const std::size_t count = files.look();
  std::vector<tav49::IntervalCsv> rows(count);
  std::vector<tav49::ChosenRunsOnly> countedOnly;
  std::vector<tav49::RunSpans> spans;
  countedOnly.reserve(count);
  spans.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (choosing) {
      spans.emplace_back(countedOnly.emplace_back(counted.fleet, rows[i]));
    } else {
      spans.emplace_back(rows[i]);
    }
  }
  std::vector<std::vector<std::string>> aside(count);  // the rows of a file read ahead
  std::vector<std::size_t> asideBytes(count, 0);
  files.readAll(
      [&](std::size_t i) -> tav49::RecordSink& { return spans[i]; }, readerThreads(),
      [&](std::size_t i) {
        if (!rows[i].empty()) heading();
        for (const std::string& piece : aside[i]) output(piece);
        aside[i].clear();
        asideBytes[i] = 0;
        output(rows[i].rows());
        rows[i].clear();
      },
      [&](std::size_t i) { return asideBytes[i] += aside[i].emplace_back(rows[i].take()).size(); },
      kRowsHeldAhead);
  tav49::Fleet fleet;
  for (tav49::RunSpans& part : spans) fleet.append(std::move(part.fleet()));
  const Chosen chosen = choose(std::move(fleet), files, arguments);
  if (!headed) return noRecord();
  return gone ? tav49::kStatusQuit : statusOf(chosen);
}

// The plot's program, or nothing when there is nothing to plot: a second reading bins the
// intervals of the runs counted over the fleet's span.
std::optional<std::string> plotScript(const Arguments& arguments, const Chosen& chosen,
                                      tav49::PlotFormat format) {
  const tav49::Fleet& fleet = chosen.fleet;
  // The plot draws intervals: passes that only an end line counts give it nothing.
  if (std::none_of(fleet.runs().begin(), fleet.runs().end(),
                   [](const tav49::RunSummary& run) { return run.intervals > 0; })) {
    return {};
  }
  const tav49::Figures figures = fleet.fleetFigures();
  tav49::PlotData data(figures.first, figures.last);
  {
    tav49::ChosenRunsOnly counted(fleet, data);
    tav49::RecordFiles files(arguments.paths, kVersion, [](const std::string&) {});
    files.look();
    files.readAll([&](std::size_t) -> tav49::RecordSink& { return counted; }, 1,
                  [](std::size_t) {});
  }
  data.finish();
  if (std::all_of(data.series().begin(), data.series().end(),
                  [](const tav49::PlotData::Series& series) { return series.rows.empty(); })) {
    return {};
  }
  std::vector<std::string> missing;
  for (const tav49::MissingWorkstation& station : chosen.runs.missing) {
    missing.push_back(station.name + ": " + tav49::missingText(station));
  }
  return tav49::gnuplotScript(data, format, missing);
}

// Two readings: the first finds the fleet's span (and names the bad files), the second
// bins the intervals over it.
int plot(const Arguments& arguments) {
  const Chosen chosen = readFleet(arguments);
  if (chosen.fleet.empty()) return noRecord();
  const std::optional<std::string> script = plotScript(arguments, chosen, arguments.format);
  if (!script) {
    warn("nothing to plot: the records have no passes");
    return tav49::kStatusFailure;
  }
  tav49::runGnuplot(*script, arguments.plotFile);
  return statusOf(chosen);
}

// The page: gnuplot writes it whole, the plot's SVG inside (none without passes).
int html(const Arguments& arguments) {
  const Chosen chosen = readFleet(arguments, true);
  const tav49::Fleet& fleet = chosen.fleet;
  if (fleet.empty() && chosen.runs.missing.empty()) return noRecord();
  const std::optional<std::string> plot = plotScript(arguments, chosen, tav49::PlotFormat::kSvg);
  tav49::runGnuplot(
      tav49::gnuplotPageScript(
          tav49::htmlPageTop(fleet, chosen.runs.missing, tav49::findIncidents(fleet)),
          plot.value_or(""),
          plot ? tav49::htmlPageBottom() : "<p>No passes to plot.</p>\n" + tav49::htmlPageBottom()),
      arguments.plotFile);
  return statusOf(chosen);
}

// Runs the report and gives back its exit status. Every output that fails, the usage and
// the usage error's message too, ends it as a failure does.
int run(int argc, const char* const* argv) {
  try {
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
      tav49::writeAllToStandardOutput(kUsage);
      return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
      tav49::writeAllToStandardOutput(std::string("tav49-report ") + kVersion + "\n");
      return 0;
    }
    Arguments arguments;
    try {
      arguments = parse(argc, argv);
    } catch (const UsageError& error) {
      warn(error.message);
      tav49::writeAllToStandardError("Try tav49-report --help.\n");
      return tav49::kStatusUsage;
    }
    switch (arguments.mode) {
      case Mode::kTable:
      case Mode::kWide:
        tav49::ignoreBrokenPipe();
        return table(arguments);
      case Mode::kCsv:
        tav49::ignoreBrokenPipe();
        return csv(arguments);
      case Mode::kPlot:
        return plot(arguments);
      case Mode::kHtml:
        return html(arguments);
      case Mode::kLive:
        return tav49::runLiveView(arguments.paths, kVersion, arguments.choice.expected);
    }
  } catch (const tav49::Failure& failure) {
    if (tav49::readerGone(failure)) return tav49::kStatusQuit;
    tav49::sayOnStandardError(tav49::printableText("tav49-report: " + failure.cause()) + "\n");
    return 1;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = tav49::processArguments(argc, argv);
  std::vector<const char*> words;
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  return run(static_cast<int>(words.size()), words.data());
}
