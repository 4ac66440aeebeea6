// The one failure type of the program: a failure number and a reason.
#pragma once

#include <stdexcept>
#include <string>

namespace tav49 {

// Failure numbers the console itself reports.
inline constexpr int kArgumentOutOfRange = 5;
inline constexpr int kNumericOverflow = 6;

class Failure : public std::runtime_error {
 public:
  Failure(int number, const std::string& reason) : std::runtime_error(reason), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

}  // namespace tav49
