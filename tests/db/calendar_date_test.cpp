// The strict "YYYY-MM-DD" reading every stored date passes: the proleptic
// Gregorian calendar, ten ASCII bytes, nothing trimmed or guessed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/calendar_date.h"

namespace tavrilo::db {
namespace {

TEST(CalendarDate, OnlyRealDaysWrittenExactly) {
  struct Case {
    std::string text;
    bool ok;
    int year = 0, month = 0, day = 0;
  };
  const std::vector<Case> cases = {
      {"2024-02-29", true, 2024, 2, 29},
      {"2000-02-29", true, 2000, 2, 29},
      {"0000-01-01", true, 0, 1, 1},
      {"9999-12-31", true, 9999, 12, 31},
      {"2023-02-29", false},
      {"1900-02-29", false},
      {"2024-04-31", false},
      {"2024-13-01", false},
      {"2024-00-10", false},
      {"2024-01-00", false},
      {"2024/01/01", false},
      {"2024-1-01", false},
      {"+024-01-01", false},
      {"2024-01-01 ", false},
      {"2024-01-0a", false},
      {"", false},
      // Arabic-Indic digits are not ASCII digits (and take 20 bytes).
      {"\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-\xd9\xa0\xd9\xa2-\xd9\xa2\xd9\xa9", false},
  };
  for (const auto& c : cases) {
    auto d = parse_iso_date(c.text);
    EXPECT_EQ(d.has_value(), c.ok) << c.text;
    EXPECT_EQ(is_iso_date(c.text), c.ok) << c.text;
    if (d && c.ok) {
      EXPECT_EQ(d->year, c.year) << c.text;
      EXPECT_EQ(d->month, c.month) << c.text;
      EXPECT_EQ(d->day, c.day) << c.text;
    }
  }
}

}  // namespace
}  // namespace tavrilo::db
