// One refresh of tav49-report --live, on the CPU: a folder of records that each gain a line
// (one interval, as a running workstation's record does every second) between refreshes;
// each refresh reads what they gained, updates the fleet, draws the view and renders it.
// The records' lines come from a folder that bench/fleet_records.py made: each live record
// starts with the first lines of its source and gains the next one each refresh.
//
// Usage: tav49_live_refresh_bench SOURCE_FOLDER LIVE_FOLDER REFRESHES
// Prints the CPU time of a refresh (median and mean, in microseconds of this process's
// CPU, user and system, and the mean of each), not counting the appends. getrusage counts
// in the kernel's ticks where it has no finer accounting: take the mean over many.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/fleet.h"
#include "report/live_screen.h"
#include "report/record_files.h"
#include "report/run_selection.h"
#include "screen/frame_diff.h"
#include "screen/line_screen.h"

namespace {

// This process's CPU so far, in microseconds: user and system.
struct Cpu {
  double user, system;
};
Cpu cpuMicros() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto micros = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
  };
  return {micros(usage.ru_utime), micros(usage.ru_stime)};
}

std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

void writeAll(int fd, const std::string& bytes) {
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("write");
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SOURCE_FOLDER LIVE_FOLDER REFRESHES\n", argv[0]);
    return 2;
  }
  const std::string source = argv[1];
  const std::string live = argv[2];
  const int refreshes = std::atoi(argv[3]);
  std::vector<std::string> names;
  DIR* folder = opendir(source.c_str());
  if (folder == nullptr) return std::perror(source.c_str()), 1;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  mkdir(live.c_str(), 0755);

  // Each live record: the start line and ten seconds; the rest is appended a line a refresh
  // through a descriptor kept open, so that the appends cost the viewer nothing.
  constexpr int kFirstLines = 11;
  std::vector<std::vector<std::string>> lines;
  std::vector<int> records;
  for (const std::string& name : names) {
    lines.push_back(linesOf(source + "/" + name));
    if (static_cast<int>(lines.back().size()) < kFirstLines) {
      std::fprintf(stderr, "%s: fewer than %d lines\n", name.c_str(), kFirstLines);
      return 1;
    }
    const int fd = open((live + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (fd < 0) return std::perror(name.c_str()), 1;
    for (int i = 0; i < kFirstLines; ++i) writeAll(fd, lines.back()[i]);
    records.push_back(fd);
  }

  tav49::Fleet fleet;
  tav49::LiveStatus status;
  tav49::RecordFiles files({live}, "4.9", [&](const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
  });
  tav49::LineScreen screen(tav49::kRows, 100);
  tav49::LinesView shown;
  shown.columns = 100;
  std::string bytes;
  const int devNull = open("/dev/null", O_WRONLY);
  // The view's clock: the records' own latest second, so nothing is stalled.
  tav49::Micros now = 0;
  const auto refresh = [&] {
    files.readNew(fleet, 64 << 20, [&](const std::string& path) { fleet.forget(path); });
    now = std::max(now, fleet.latestIntervalStart() + tav49::kMicrosPerSecond);
    status.now = now;
    for (std::size_t i = 0; i < fleet.runs().size(); ++i) {
      tav49::RunSummary& run = fleet.run(i);
      if (run.lines != run.linesSeen) run.seenAt = status.now;
      run.linesSeen = run.lines;
    }
    // No workstations expected (none named), so none are missing.
    tav49::drawLiveView(screen, fleet, status);
    bytes.clear();
    tav49::renderLines(screen, tav49::Charset::kUtf8, shown, bytes);
    writeAll(devNull, bytes);
  };
  refresh();  // the first look reads what is there

  std::vector<double> cpu;
  Cpu spent{0, 0};
  for (int r = 0; r < refreshes; ++r) {
    // A record whose source has run out gains nothing (a workstation that stopped).
    for (std::size_t f = 0; f < records.size(); ++f) {
      const auto next = static_cast<std::size_t>(kFirstLines + r);
      if (next < lines[f].size()) writeAll(records[f], lines[f][next]);
    }
    const Cpu before = cpuMicros();
    refresh();
    const Cpu after = cpuMicros();
    spent.user += after.user - before.user;
    spent.system += after.system - before.system;
    cpu.push_back(after.user - before.user + after.system - before.system);
  }
  if (fleet.runs().size() != records.size()) {
    std::fprintf(stderr, "%zu runs read of %zu records\n", fleet.runs().size(), records.size());
    return 1;
  }
  std::vector<double> sorted = cpu;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (const double c : cpu) sum += c;
  std::printf(
      "%zu records, %d refreshes: CPU a refresh %.0f us median, %.0f us mean (%.0f user, %.0f "
      "system)\n",
      records.size(), refreshes, sorted[sorted.size() / 2], sum / static_cast<double>(cpu.size()),
      spent.user / refreshes, spent.system / refreshes);
  return 0;
}
