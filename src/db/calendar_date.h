// Calendar dates and times of day as the records store them: "YYYY-MM-DD" on the
// proleptic Gregorian calendar and "HH:MM" on a 24-hour clock. These texts are
// compared as text by the queries, so only the exact forms are accepted: no
// trimming, no one-digit fields, no day that does not exist in its month.
#pragma once

#include <string_view>

namespace tavrilo::db {

// A real calendar date written exactly "YYYY-MM-DD" (10 bytes).
bool is_iso_date(std::string_view text);

// A time of day written exactly "HH:MM", hours 00 to 23 and minutes 00 to 59.
bool is_time_of_day(std::string_view text);

}  // namespace tavrilo::db
