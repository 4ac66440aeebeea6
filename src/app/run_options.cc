/*
 * Turns the words before the workstation name into a RunOptions, or throws Failure(EINVAL) through
 * refuse. parseRunOptions walks argv once, splits each option from its value and hands the text to
 * a converter that returns nullopt for bad input; setOnce turns that into a refusal, so the
 * converters need not know the option's name. refusePastStart is a separate check, since it needs
 * the current time.
 */
#include "app/run_options.h"

#include <errno.h>

#include <limits>
#include <string_view>

#include "base/failure.h"

namespace tav49 {
namespace {

[[noreturn]] void refuse(const std::string& what) {
  throw Failure(EINVAL, what);
}

// Digits only, at least one, not beyond limit.
std::optional<std::uint64_t> wholeNumber(std::string_view text, std::uint64_t limit) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(ch - '0');
    // Tested before multiplying, so value never exceeds limit or overflows. With limit 23, "24"
    // fails at its second digit: 2 > (23 - 4) / 10 = 1. The limit must be at least 9, or the
    // unsigned subtraction wraps.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Seconds, or a number with s, m or h after it.
std::optional<std::int64_t> durationOf(std::string_view text) {
  std::int64_t unit = 1;
  const char suffix = text.empty() ? '\0' : text.back();
  if (suffix == 's' || suffix == 'm' || suffix == 'h') {
    // "2h" gives 2 * 3600 = 7200 seconds. A suffix alone leaves empty text, which wholeNumber
    // rejects.
    unit = suffix == 'h' ? 3600 : suffix == 'm' ? 60 : 1;
    text.remove_suffix(1);
  }
  // Kept within what a count of nanoseconds holds: the run measures its time in them.
  const std::uint64_t limit = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 / unit;
  const auto value = wholeNumber(text, limit);
  if (!value || *value == 0) return std::nullopt;
  return static_cast<std::int64_t>(*value) * unit;
}

// HH:MM:SS (two digits each) or @EPOCH-SECONDS.
std::optional<StartAt> startAtOf(std::string_view text) {
  StartAt at;
  if (text.starts_with('@')) {
    const auto seconds = wholeNumber(text.substr(1), std::numeric_limits<std::int64_t>::max());
    if (!seconds) return std::nullopt;
    at.epoch = true;
    at.epochSeconds = static_cast<std::int64_t>(*seconds);
    return at;
  }
  // The length and both colons are checked first, so the fixed substr positions below are in
  // range; "9:30:00" is refused for its missing digit.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  const auto hour = wholeNumber(text.substr(0, 2), 23);
  const auto minute = wholeNumber(text.substr(3, 2), 59);
  const auto second = wholeNumber(text.substr(6, 2), 59);
  if (!hour || !minute || !second) return std::nullopt;
  at.hour = static_cast<int>(*hour);
  at.minute = static_cast<int>(*minute);
  at.second = static_cast<int>(*second);
  return at;
}

template <typename Value>
void setOnce(std::optional<Value>& field, const std::string& option, std::optional<Value> value,
             const std::string& text) {
  // Tested before the value, so a repeated option is reported as such even when its second value
  // is bad.
  if (field) refuse("option " + option + " given twice");
  if (!value) refuse("bad value \"" + text + "\" for " + option);
  field = std::move(value);
}

}  // namespace

RunOptions parseRunOptions(int argc, const char* const* argv) {
  RunOptions options;
  int at = 1;
  while (at < argc) {
    const std::string word = argv[at];
    // Options already read have been checked by now, so a bad one before this word still throws,
    // while whatever follows is not looked at.
    if (word == "-h" || word == "--help" || word == "-V" || word == "--version") {
      options.answer = word == "-h" || word == "--help" ? Answer::help : Answer::version;
      break;
    }
    if (!word.starts_with("--")) break;
    // Stepping past the word before testing for "--" makes the name start after it.
    ++at;
    if (word == "--") break;
    const auto equals = word.find('=');
    const std::string option = word.substr(0, equals);
    if (option != "--log" && option != "--passes" && option != "--duration" &&
        option != "--start-at") {
      refuse("unknown option \"" + word + "\"");
    }
    std::string value;
    if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if (at < argc) {
      // The next word is taken whatever it looks like, so "--passes --log" fails with "--log" as a
      // bad value.
      value = argv[at++];
    } else {
      refuse("option " + option + " needs a value");
    }
    if (option == "--log") {
      setOnce(options.logPath, option, value.empty() ? std::nullopt : std::optional(value), value);
    } else if (option == "--passes") {
      const auto passes = wholeNumber(value, std::numeric_limits<std::uint64_t>::max());
      setOnce(options.passes, option, passes && *passes > 0 ? passes : std::nullopt, value);
    } else if (option == "--duration") {
      setOnce(options.durationSeconds, option, durationOf(value), value);
    } else {
      setOnce(options.startAt, option, startAtOf(value), value);
    }
  }
  options.nameStart = at;
  return options;
}

void refusePastStart(const RunOptions& options, std::int64_t nowSeconds) {
  if (!options.startAt || !options.startAt->epoch) return;
  const std::int64_t late = nowSeconds - options.startAt->epochSeconds;
  // A start 2 seconds gone is accepted and one 3 seconds gone is refused; a future start gives a
  // negative difference and passes.
  if (late <= kStartGraceSeconds) return;
  refuse("the start time @" + std::to_string(options.startAt->epochSeconds) + " passed " +
         std::to_string(late) + " s ago");
}

}  // namespace tav49
