/*
 * Builds the text of diagnostic log lines and checks the dates carried by log file names and time
 * stamps. format_log_line joins the stamp, level, target and message, then appends the fields,
 * passing text values through quote_field_text so that a line feed inside one cannot end the line
 * early. The functions keep no state between calls. The sanitizer matches these lines by exact
 * prefixes, so a changed space or quote here makes it drop them.
 */
#include "logging/log_line.h"

#include <cstdio>

namespace tavrilo::logging {

std::string format_log_time(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto us = time_point_cast<microseconds>(time);
  // Rounding down rather than toward zero keeps the time of day between 0 and 24 hours even for
  // times before 1970.
  const auto day = floor<days>(us);
  const year_month_day ymd{day};
  const hh_mm_ss<microseconds> tod{us - day};
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%06lldZ", static_cast<int>(ymd.year()),
                        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                        static_cast<int>(tod.hours().count()), static_cast<int>(tod.minutes().count()),
                        static_cast<int>(tod.seconds().count()), static_cast<long long>(tod.subseconds().count()));
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string quote_field_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    unsigned code = 0;
    if (c < 0x20 || c == 0x7F) {
      code = c;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      code = static_cast<unsigned char>(text[++i]);  // a C1 control, U+0080..U+009F
    } else {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", code);
    out += buf;
  }
  out.push_back('"');
  return out;
}

namespace {

std::string_view level_text(Level level) {
  switch (level) {
    case Level::Trace: return "TRACE";
    case Level::Debug: return "DEBUG";
    case Level::Info: return " INFO";
    case Level::Warn: return " WARN";
    case Level::Error: return "ERROR";
  }
  return "ERROR";
}

}  // namespace

std::string format_log_line(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                            std::string_view message, Fields fields) {
  std::string line = format_log_time(time);
  line.reserve(line.size() + target.size() + message.size() + 32 * fields.size() + 12);
  line += ' ';
  line += level_text(level);
  line += ' ';
  line += target;
  line += ": ";
  // Target, message and field names go in unescaped, so callers must keep line feeds out of them.
  line += message;
  for (const Field& f : fields) {
    line += ' ';
    line += f.name;
    line += '=';
    if (const auto* text = std::get_if<std::string_view>(&f.value)) {
      line += quote_field_text(*text);
    } else if (const auto* number = std::get_if<std::int64_t>(&f.value)) {
      line += std::to_string(*number);
    } else {
      line += std::get<bool>(f.value) ? "true" : "false";
    }
  }
  line += '\n';
  return line;
}

bool parse_log_file_date(std::string_view text) {
  if (text.size() != 10) return false;
  if (text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return false;
  // Runs only after the digit check above, so each character contributes 0 to 9.
  auto number = [&](std::size_t from, std::size_t count) {
    int v = 0;
    for (std::size_t i = from; i < from + count; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const int y = number(0, 4);
  const int m = number(5, 2);
  const int d = number(8, 2);
  if (y < 2000 || y > 2099) return false;
  if (m < 1 || m > 12) return false;
  // Catches days the month lacks: 2023-02-29 fails, 2024-02-29 passes.
  return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                     std::chrono::day{static_cast<unsigned>(d)}}
      .ok();
}

}  // namespace tavrilo::logging
