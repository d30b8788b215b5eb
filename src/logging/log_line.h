// One line of the diagnostic log. The support bundle reads these lines back and
// keeps only those it recognises, so the layout is fixed byte for byte:
//
//   2026-03-09T08:15:02.481516Z  INFO tavrilo_lib::logging: application starting version="0.2.4" os="linux"
//
// UTC time with six fraction digits, the level right-aligned in five characters,
// the target and a colon, the message as written, then name=value fields (texts
// quoted and escaped, numbers and booleans bare), ended by a single line feed.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace tavrilo::logging {

enum class Level { Trace, Debug, Info, Warn, Error };

// The targets of the system's own events.
inline constexpr std::string_view kLoggingTarget = "tavrilo_lib::logging";
inline constexpr std::string_view kTrayTarget = "tavrilo_lib::tray";
inline constexpr std::string_view kShellTarget = "tavrilo_lib::shell";

struct Field {
  std::string_view name;
  std::variant<std::string_view, std::int64_t, bool> value;

  Field(std::string_view n, std::string_view v) : name(n), value(v) {}
  Field(std::string_view n, const char* v) : name(n), value(std::string_view(v)) {}
  Field(std::string_view n, const std::string& v) : name(n), value(std::string_view(v)) {}
  Field(std::string_view n, bool v) : name(n), value(v) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Field(std::string_view n, T v) : name(n), value(static_cast<std::int64_t>(v)) {}
};

using Fields = std::initializer_list<Field>;

// "2026-03-09T08:15:02.481516Z"
std::string format_log_time(std::chrono::system_clock::time_point time);
// The line with its final line feed.
std::string format_log_line(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                            std::string_view message, Fields fields);
// A text field's value: quoted, with backslash escapes for quotes, backslashes
// and control characters.
std::string quote_field_text(std::string_view text);

// True exactly when the text is a real calendar date "YYYY-MM-DD" of the years
// 2000 to 2099, as in the log files' names and the lines' time stamps.
bool parse_log_file_date(std::string_view text);

}  // namespace tavrilo::logging
