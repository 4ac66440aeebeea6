// The one failure type of the program: a failure number, a reason and, for host
// operations, what was being done to which name ("write WS13"). Every failure is thrown as
// one. runProgram (app/startup.cc) ends the run on it, through the trap screen once the
// trap is armed, and main then puts line() on standard error after the terminal is given
// back.
#pragma once

#include <stdexcept>
#include <string>

namespace tav49 {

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
  // The line standard error gets: "Tav49: error N: reason (operation)".
  std::string line() const {
    std::string text = "Tav49: error " + std::to_string(number_) + ": " + what();
    if (!operation_.empty()) text += " (" + operation_ + ")";
    return text + "\n";
  }

 private:
  int number_;
  std::string operation_;
};

}  // namespace tav49
