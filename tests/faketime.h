// The program's clock set by libfaketime, for the end-to-end tests of the local clock.
#pragma once

#include <stdlib.h>

#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TAV49_TESTS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAV49_TESTS_ASAN 1
#endif
#endif

namespace tav49 {

inline constexpr const char kFaketime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The program's clock starts at `start` (seconds since the epoch) and runs on from there;
// it is read from a file, which the shell can rewrite to step the clock. The program is
// built with the same options as this test: under AddressSanitizer its runtime must come
// first among the libraries, and a preloaded libfaketime comes before it. Checking that
// order is turned off: libfaketime only wraps the clock calls.
inline std::vector<std::string> faketimeEnvironment(const std::string& clockFile,
                                                    const std::string& tz) {
  std::vector<std::string> environment = {"LD_PRELOAD=" + std::string(kFaketime),
                                          "FAKETIME_TIMESTAMP_FILE=" + clockFile, "FAKETIME_FMT=%s",
                                          "FAKETIME_NO_CACHE=1", "TZ=" + tz};
#ifdef TAV49_TESTS_ASAN
  const char* options = getenv("ASAN_OPTIONS");
  environment.push_back("ASAN_OPTIONS=" + std::string(options ? options : "") +
                        (options && *options ? ":" : "") + "verify_asan_link_order=0");
#endif
  return environment;
}

}  // namespace tav49
