// The one failure type of the program: a failure number, a reason and, for host
// operations, what was being done to which name ("write WS13"). Every failure is thrown as
// one. runProgram (app/startup.cc) ends the run on it, through the trap screen once the
// trap is armed, and main then puts line() on standard error after the terminal is given
// back; the run record's end line keeps cause().
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tav49 {

// The name the program's lines on standard error begin with.
inline constexpr std::string_view kProgramName = "Tav49";

// Failure numbers the console itself reports.
inline constexpr int kArgumentOutOfRange = 5;
inline constexpr int kNumericOverflow = 6;

class Failure : public std::runtime_error {
 public:
  Failure(int number, const std::string& reason, std::string operation = {})
      : std::runtime_error(reason), number_(number), operation_(std::move(operation)) {}
  int number() const { return number_; }
  // The operation and its name, for instance "write WS13"; empty when there is none.
  const std::string& operation() const { return operation_; }
  // "error N: reason (operation)", or "error N: reason" without an operation.
  std::string cause() const {
    std::string text = "error " + std::to_string(number_) + ": " + what();
    if (!operation_.empty()) text += " (" + operation_ + ")";
    return text;
  }
  // The line standard error gets: "Tav49: error N: reason (operation)" and a line end.
  std::string line() const { return std::string(kProgramName) + ": " + cause() + "\n"; }

 private:
  int number_;
  std::string operation_;
};

}  // namespace tav49
