// The program as start-up leaves it, in the current directory and past its first two
// passes (the first paints the whole panel), so that the next pass is a steady one.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "app/pass_cycle.h"
#include "app/run_observers.h"
#include "app/run_state.h"
#include "screen/text_console.h"

template <typename HostType>
class SteadyProgram {
 public:
  // The host is made from the console and the arguments.
  template <typename... HostArguments>
  explicit SteadyProgram(const std::string& name, HostArguments&&... arguments)
      : SteadyProgram(nullptr, name, std::forward<HostArguments>(arguments)...) {}
  // The passes told to an observer, as the options have them.
  template <typename... HostArguments>
  SteadyProgram(tav49::RunObservers* observers, const std::string& name,
                HostArguments&&... arguments)
      : host(console, std::forward<HostArguments>(arguments)...),
        run(name, host.readClock()),
        cycle(host, console, run, observers) {
    console.clearScreen();
    cycle.drawPanel();
    pass();
    pass();
  }

  void pass() {
    if (!cycle.pass()) throw std::logic_error("the pass quit");
  }

  tav49::TextConsole console;
  HostType host;
  tav49::RunState run;
  tav49::PassCycle cycle;
};
