// tav49-report.exe under wine on records made by tav49.exe: a folder of them as a table,
// the plot through gnuplot.exe found on PATH (here a stand-in that gives the program back
// as the image), and the live view on the console.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "terminal_session.h"
#include "windows_e2e.h"

namespace tav49 {
namespace {

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class WindowsReport : public WindowsE2e {
 protected:
  void SetUp() override {
    WindowsE2e::SetUp();
    if (IsSkipped()) return;
    if (!exists(kReportExe)) GTEST_SKIP() << kReportExe << " is missing";
    // Two workstations' records in a folder of their own.
    ASSERT_EQ(mkdir(path("records").c_str(), 0755), 0);
    for (const std::string name : {"WS1", "WS2"}) {
      TerminalSession run(options({"--log", "records/" + name + ".log", "--passes", "3", name}));
      expectStatus(run, 0);
    }
  }
};

TEST_F(WindowsReport, AFolderOfRecordsMakesARowPerWorkstationAndOneForTheFleet) {
  TerminalSession session(report({"records"}));
  expectStatus(session, 0);
  // The heading, the 80-column table (worst first: either may lead), the incidents.
  EXPECT_EQ(session.text(1, 1, 29), "Tav49 fleet: 2 workstations, ") << session.screenText();
  const std::set<std::string> rows = {session.text(5, 1, 4), session.text(6, 1, 4)};
  EXPECT_EQ(rows, (std::set<std::string>{"WS1 ", "WS2 "})) << session.screenText();
  EXPECT_EQ(session.text(8, 1, 9), "fleet (2)") << session.screenText();
  EXPECT_EQ(session.text(10, 1, 13), "No incidents:") << session.screenText();
}

TEST_F(WindowsReport, TheWideTableHasThePasses) {
  TerminalSession session(report({"--wide", "records"}));
  expectStatus(session, 0);
  EXPECT_EQ(session.text(6, 1, 9), "fleet (2)") << session.screenText();
  EXPECT_EQ(session.text(6, 56, 61), "     6") << session.screenText();
}

TEST_F(WindowsReport, ThePlotIsWhatGnuplotWritesAndAFailedOneLeavesTheOldImage) {
  SessionOptions plot = report({"--plot", "fleet.png", "records"});
  plot.environment.push_back("WINEPATH=" TAV49_FAKE_GNUPLOT_DIR);
  {
    TerminalSession session(plot);
    expectStatus(session, 0);
  }
  const std::string image = readFile(path("fleet.png"));
  EXPECT_EQ(image.rfind("set terminal pngcairo", 0), 0u) << image.substr(0, 200);
  EXPECT_NE(image.find("WS2"), std::string::npos);

  plot.environment.push_back("FAKE_GNUPLOT_STATUS=1");
  TerminalSession failed(plot);
  expectStatus(failed, 1);
  EXPECT_NE(failed.errors().find("gnuplot failed"), std::string::npos) << failed.errors();
  EXPECT_EQ(readFile(path("fleet.png")), image);
  for (const std::string& name : listDirectory(dir_.path())) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left behind: " << name;
  }
}

// Ctrl-C while gnuplot draws ends the report and takes the new image with it: neither a
// half image nor the one it would have replaced is touched.
TEST_F(WindowsReport, CtrlCWhileGnuplotDrawsLeavesNoNewFile) {
  writeFile(path("fleet.png"), "the old image");
  SessionOptions plot = report({"--plot", "fleet.png", "records"});
  plot.environment.push_back("WINEPATH=" TAV49_FAKE_GNUPLOT_DIR);
  plot.environment.push_back("FAKE_GNUPLOT_HOLD=1");
  const auto temporaryFiles = [&] {
    std::vector<std::string> found;
    for (const std::string& name : listDirectory(dir_.path())) {
      if (name.find(".tmp") != std::string::npos) found.push_back(name);
    }
    return found;
  };
  TerminalSession session(plot);
  // gnuplot has written the image and holds on.
  ASSERT_TRUE(session.waitUntil(
      [&] {
        const std::vector<std::string> found = temporaryFiles();
        return found.size() == 1 && !readFile(path(found[0])).empty();
      },
      kSeconds));
  session.type("\x03");
  session.waitForExit(kSeconds);
  // The name goes once gnuplot, ended by the same Ctrl-C, lets the file go.
  EXPECT_TRUE(session.waitUntil([&] { return temporaryFiles().empty(); }, kSeconds))
      << temporaryFiles().size() << " left behind";
  EXPECT_EQ(readFile(path("fleet.png")), "the old image");
}

// A gnuplot.exe in the current folder (on the share) is never run, not even with "." on
// PATH.
TEST_F(WindowsReport, WithoutGnuplotOnThePathThePlotSaysWhatIsMissing) {
  const std::string standIn = std::string(TAV49_FAKE_GNUPLOT_DIR).substr(2) + "/gnuplot.exe";
  ASSERT_TRUE(exists(standIn)) << standIn;
  writeFile(path("gnuplot.exe"), readFile(standIn));
  SessionOptions plot = report({"--plot", "fleet.svg", "records"});
  plot.environment.push_back("WINEPATH=.");
  TerminalSession session(plot);
  expectStatus(session, 1);
  EXPECT_NE(session.errors().find("gnuplot not found"), std::string::npos) << session.errors();
  EXPECT_FALSE(exists(path("fleet.svg")));
}

// The live view on the console: the fleet, a row per workstation, until q; Ctrl-C ends
// it at once with the console given back.
TEST_F(WindowsReport, TheLiveViewShowsTheFleetUntilQOrCtrlC) {
  for (const char* key : {"q", "\x03"}) {
    SCOPED_TRACE(key[0] == 'q' ? "q" : "Ctrl-C");
    SessionOptions live = report({"--live", "records"});
    live.columns = 80;
    TerminalSession session(live);
    ASSERT_TRUE(session.waitForText(1, 1, "Tav49 fleet  2 workstations", kSeconds))
        << session.screenText();
    const auto rowOf = [&](const std::string& name) {
      for (int row = 7; row <= 23; ++row) {
        if (session.text(row, 1, 4) == name + " ") return row;
      }
      return 0;
    };
    EXPECT_TRUE(session.waitUntil([&] { return rowOf("WS1") && rowOf("WS2"); }, kSeconds))
        << session.screenText();
    EXPECT_EQ(session.text(25, 1, 7), "q quits");
    EXPECT_FALSE(session.cursorVisible());
    session.type(key);
    expectStatus(session, key[0] == 'q' ? 0 : 130);
  }
}

// The live view takes the console window's whole width: on 100 columns the fleet's
// passes since its start are whole, and the rule under the fleet spans the window.
TEST_F(WindowsReport, TheLiveViewTakesTheWindowsFullWidth) {
  SessionOptions live = report({"--live", "records"});
  live.columns = 100;
  TerminalSession session(live);
  std::string rule;
  for (int i = 0; i < 100; ++i) rule += "\u2500";
  ASSERT_TRUE(session.waitUntil([&] { return session.text(6, 1, 100) == rule; }, kSeconds))
      << session.screenText();
  EXPECT_EQ(session.text(5, 64, 78), "6 passes since ") << session.screenText();
  EXPECT_NE(session.text(5, 79, 86), "        ") << session.screenText();
  session.type("q");
  expectStatus(session, 0);
}

// A record that grows while the view runs is followed: a workstation started after the
// view shows up, running.
TEST_F(WindowsReport, TheLiveViewFollowsARecordThatGrows) {
  SessionOptions live = report({"--live", "records"});
  live.columns = 80;
  TerminalSession view(live);
  ASSERT_TRUE(view.waitForText(1, 1, "Tav49 fleet  2 workstations", kSeconds)) << view.screenText();
  TerminalSession run(options({"--log", "records/WS3.log", "WS3"}));
  const auto running = [&] {
    for (int row = 7; row <= 23; ++row) {
      if (view.text(row, 1, 4) == "WS3 " && view.text(row).find("running") != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(view.waitUntil(running, kSeconds)) << view.screenText();
  EXPECT_EQ(view.text(1, 1, 27), "Tav49 fleet  3 workstations") << view.screenText();
  run.type("q");
  expectStatus(run, 0);
  view.type("q");
  expectStatus(view, 0);
}

}  // namespace
}  // namespace tav49
