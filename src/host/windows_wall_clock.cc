// The local clock and date on Windows, from GetLocalTime.
#include <windows.h>

#include "host/wall_clock.h"
#include "screen/number_text.h"

namespace tav49 {

std::string clockText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::string text = "00:00:00";
  putTwoDigits(text, 0, now.wHour);
  putTwoDigits(text, 3, now.wMinute);
  putTwoDigits(text, 6, now.wSecond);
  return text;
}

std::string dateText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::string text = "00-00-0000";
  putTwoDigits(text, 0, now.wMonth);
  putTwoDigits(text, 3, now.wDay);
  putTwoDigits(text, 6, now.wYear / 100);
  putTwoDigits(text, 8, now.wYear % 100);
  return text;
}

}  // namespace tav49
