// tav49-report: reads the run records of many workstations (tav49 --log) and shows the
// fleet: a table, CSV of the intervals, a plot through gnuplot, or a live view.
#include <string.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/live_view.h"
#include "app/version.h"
#include "base/failure.h"
#include "host/gnuplot.h"
#include "host/platform.h"
#include "host/record_files.h"
#include "host/standard_streams.h"
#include "report/fleet.h"
#include "report/fleet_table.h"
#include "report/interval_csv.h"
#include "report/plot_data.h"

namespace {

constexpr const char kUsage[] =
    "Usage: tav49-report [--csv | --plot FILE.png | --plot FILE.svg | --live] [--] RECORD...\n"
    "Reads the run records that tav49 --log writes; a RECORD is a file or a folder of them.\n"
    "  (none)       a table: a row per workstation, worst first, and one for the fleet\n"
    "  --csv        one CSV row per workstation and interval\n"
    "  --plot FILE  pass times and passes per second over time, through gnuplot\n"
    "  --live       a full-screen view that follows the records as they grow; q quits\n"
    "Exit status: 0 when a record was read, 1 when none could be, 2 for a usage error.\n";
const std::string kVersion(tav49::kVersionNumber);

enum class Mode { kTable, kCsv, kPlot, kLive };

struct Arguments {
  Mode mode = Mode::kTable;
  std::string plotFile;
  tav49::PlotFormat format = tav49::PlotFormat::kPng;
  std::vector<std::string> paths;
};

void warn(const std::string& message) {
  tav49::writeAllToStandardError("tav49-report: " + message + "\n");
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
    if (modeGiven) throw UsageError{"only one of --csv, --plot and --live, not also " + word};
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
  return 1;
}

// The records are read a few files at a time, each into a fleet of its own; their runs
// are then put together in file order.
tav49::Fleet readFleet(const Arguments& arguments) {
  tav49::RecordFiles files(arguments.paths, kVersion, warn);
  std::vector<tav49::Fleet> fleets(files.look());
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  files.readAll([&](std::size_t i) -> tav49::RecordSink& { return fleets[i]; }, threads,
                [](std::size_t) {});
  tav49::Fleet fleet;
  for (tav49::Fleet& part : fleets) fleet.append(std::move(part));
  return fleet;
}

int table(const Arguments& arguments) {
  const tav49::Fleet fleet = readFleet(arguments);
  if (fleet.empty()) return noRecord();
  tav49::writeAllToStandardOutput(tav49::fleetTable(fleet));
  return 0;
}

int csv(const Arguments& arguments) {
  tav49::IntervalCsv rows;
  bool headed = false;
  tav49::RecordFiles files(arguments.paths, kVersion, warn);
  files.look();
  files.readAll([&](std::size_t) -> tav49::RecordSink& { return rows; }, 1,
                [&](std::size_t) {
                  if (rows.empty()) return;
                  if (!headed) tav49::writeAllToStandardOutput(tav49::IntervalCsv::kHeading);
                  headed = true;
                  tav49::writeAllToStandardOutput(rows.take());
                });
  return rows.empty() ? noRecord() : 0;
}

// Two readings: the first finds the fleet's span (and names the bad files), the second
// bins the intervals over it.
int plot(const Arguments& arguments) {
  const tav49::Fleet fleet = readFleet(arguments);
  if (fleet.empty()) return noRecord();
  const tav49::Figures figures = fleet.fleetFigures();
  // The plot draws intervals: passes that only an end line counts give it nothing.
  if (std::none_of(fleet.runs().begin(), fleet.runs().end(),
                   [](const tav49::RunSummary& run) { return run.intervals > 0; })) {
    warn("nothing to plot: the records have no passes");
    return 1;
  }
  tav49::PlotData data(figures.first, figures.last);
  {
    tav49::RecordFiles files(arguments.paths, kVersion, [](const std::string&) {});
    files.look();
    files.readAll([&](std::size_t) -> tav49::RecordSink& { return data; }, 1, [](std::size_t) {});
  }
  data.finish();
  tav49::runGnuplot(tav49::gnuplotScript(data, arguments.format), arguments.plotFile);
  return 0;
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
      warn(error.message + "\nTry tav49-report --help.");
      return 2;
    }
    switch (arguments.mode) {
      case Mode::kTable:
        tav49::ignoreBrokenPipe();
        return table(arguments);
      case Mode::kCsv:
        tav49::ignoreBrokenPipe();
        return csv(arguments);
      case Mode::kPlot:
        return plot(arguments);
      case Mode::kLive:
        return tav49::runLiveView(arguments.paths, kVersion);
    }
  } catch (const tav49::Failure& failure) {
    std::string line = failure.line();
    line.replace(0, 5, "tav49-report");  // "Tav49: error ..." -> "tav49-report: error ..."
    tav49::sayOnStandardError(line);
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
