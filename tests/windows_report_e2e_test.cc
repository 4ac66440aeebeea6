// tav49-report.exe under wine on records made by tav49.exe: a folder of them as a table,
// the plot through gnuplot.exe found on PATH (here a stand-in that gives the program back
// as the image), and --live refused on Windows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "terminal_session.h"
#include "windows_e2e.h"

namespace tav49::testing {
namespace {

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
  // Worst first: either may lead.
  const std::set<std::string> rows = {session.text(3, 1, 4), session.text(4, 1, 4)};
  EXPECT_EQ(rows, (std::set<std::string>{"WS1 ", "WS2 "})) << session.screenText();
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

TEST_F(WindowsReport, WithoutGnuplotOnThePathThePlotSaysWhatIsMissing) {
  TerminalSession session(report({"--plot", "fleet.svg", "records"}));
  expectStatus(session, 1);
  EXPECT_NE(session.errors().find("gnuplot not found"), std::string::npos) << session.errors();
  EXPECT_FALSE(exists(path("fleet.svg")));
}

TEST_F(WindowsReport, TheLiveViewIsRefusedOnWindows) {
  TerminalSession session(report({"--live", "records"}));
  expectStatus(session, 2);
  EXPECT_NE(session.errors().find("--live is not available on Windows"), std::string::npos)
      << session.errors();
}

}  // namespace
}  // namespace tav49::testing
