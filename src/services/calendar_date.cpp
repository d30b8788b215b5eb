/*
 * Checks the layout of a ten-byte date first, then its digits, and leaves month lengths and leap
 * years to std::chrono.
 */
#include "services/calendar_date.h"

#include <chrono>

namespace tavrilo {

bool is_iso_calendar_date(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  auto number = [&t](std::size_t from, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = from; i < from + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int y = 0;
  int m = 0;
  int d = 0;
  if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return false;
  // Two digits give at most 99, so neither cast can wrap; ok() then turns down 2023-02-29 or month
  // 13.
  const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                        std::chrono::day{static_cast<unsigned>(d)}};
  return day.ok();
}

}  // namespace tavrilo
