// Calendar dates as the records store them: "YYYY-MM-DD" text.
#pragma once

#include <string_view>

namespace tavrilo {

// True for exactly ten bytes "YYYY-MM-DD" naming a day of the proleptic
// Gregorian calendar (no 13th month, no 29 February of a common year).
bool is_iso_calendar_date(std::string_view text);

}  // namespace tavrilo
