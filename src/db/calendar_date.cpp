/*
 * Checks date and time texts by fixed position: length and separators first, then the digits, then
 * the ranges. That order matters, since the digit reader does not check bounds and the month
 * length is looked up by index.
 */
#include "db/calendar_date.h"

namespace tavrilo::db {
namespace {

// The caller must ensure that from + count lies within the text. On failure value holds whatever
// was read so far.
bool digits(std::string_view text, std::size_t from, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// 2024 and 2000 are leap years, 1900 is not.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Needs a month from 1 to 12, since it indexes the table.
int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<CalendarDate> parse_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  CalendarDate d;
  if (!digits(text, 0, 4, d.year) || !digits(text, 5, 2, d.month) || !digits(text, 8, 2, d.day)) return std::nullopt;
  if (d.month < 1 || d.month > 12) return std::nullopt;
  if (d.day < 1 || d.day > days_in_month(d.year, d.month)) return std::nullopt;
  return d;
}

bool is_iso_date(std::string_view text) { return parse_iso_date(text).has_value(); }

bool is_time_of_day(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return false;
  int hours = 0, minutes = 0;
  if (!digits(text, 0, 2, hours) || !digits(text, 3, 2, minutes)) return false;
  return hours <= 23 && minutes <= 59;
}

}  // namespace tavrilo::db
