// Calendar dates and times of day as the records store them: "YYYY-MM-DD" on the
// proleptic Gregorian calendar and "HH:MM" on a 24-hour clock. These texts are
// compared as text by the queries, so only the exact forms are accepted: no
// trimming, no one-digit fields, no day that does not exist in its month.
#pragma once

#include <optional>
#include <string_view>

namespace tavrilo::db {

struct CalendarDate {
  int year = 0;   // 0 to 9999
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to the last day of the month
};

// The day a text "YYYY-MM-DD" names, or nothing: exactly ten bytes, ASCII digits
// only (no sign, space or other separator), a month of the year and a day of that
// month, so 29 February only in a leap year.
std::optional<CalendarDate> parse_iso_date(std::string_view text);

// A real calendar date written exactly "YYYY-MM-DD" (10 bytes).
bool is_iso_date(std::string_view text);

// A time of day written exactly "HH:MM", hours 00 to 23 and minutes 00 to 59.
bool is_time_of_day(std::string_view text);

}  // namespace tavrilo::db
