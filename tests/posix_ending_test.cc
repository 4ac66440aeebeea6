// The ending's terminal modes on a real pseudo-terminal: raw entered and left in one place,
// safe to repeat, given back and taken again around a stop.
#include "host/posix_ending.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "base/failure.h"

namespace tav49 {
namespace {

bool same(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

TEST(TerminalModes, RawKeepsSignalsAndEveryWayBackRestoresTheSavedModes) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);

  ending::saveModes(slave);
  ending::enterRaw();
  termios raw{};
  tcgetattr(slave, &raw);
  EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON));
  EXPECT_FALSE(raw.c_iflag & IXON);
  EXPECT_TRUE(raw.c_lflag & ISIG);  // Ctrl-C still ends the program
  EXPECT_EQ(raw.c_cc[VMIN], 0);     // a read never waits
  EXPECT_EQ(raw.c_cc[VTIME], 0);

  ending::giveTerminalBack();  // a stop: modes back, raw wanted again on resume
  termios now{};
  tcgetattr(slave, &now);
  EXPECT_TRUE(same(now, before));
  ending::takeTerminalBack();
  tcgetattr(slave, &now);
  EXPECT_TRUE(same(now, raw));

  ending::leaveRaw();
  ending::leaveRaw();  // twice is harmless
  tcgetattr(slave, &now);
  EXPECT_TRUE(same(now, before));
  ending::takeTerminalBack();  // after leaving, a resume does not go raw again
  tcgetattr(slave, &now);
  EXPECT_TRUE(same(now, before));
  close(master);
  close(slave);
}

// A terminal that refuses raw mode (here one that hung up; an orphaned background job
// gets the same EIO) is a failure: left in line mode the key poll would wait for Enter.
TEST(TerminalModes, RawRefusedIsAFailure) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ending::saveModes(slave);
  close(master);
  try {
    ending::enterRaw();
    ADD_FAILURE() << "raw mode on a terminal that hung up";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), EIO);
    EXPECT_EQ(failure.operation(), "set terminal modes");
  }
  ending::takeTerminalBack();  // raw is not wanted after the refusal
  ending::leaveRaw();
  close(slave);
}

}  // namespace
}  // namespace tav49
