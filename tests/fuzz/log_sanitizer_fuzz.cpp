// libFuzzer target for the support bundle's log filter. The first byte chooses
// what is fuzzed (one line, or the bytes of a whole file read from its start or
// from inside it); the rest is the input. Whatever comes in, every line that
// comes out must be exactly one of the two rebuilt forms, checked here by an
// oracle of its own (a regular expression and the calendar), not by the
// filter's code.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <regex>
#include <string>
#include <string_view>

#include "logging/log_sanitizer.h"

namespace {

using namespace tavrilo::logging;

[[noreturn]] void finding(const char* what, std::string_view line) {
  std::fprintf(stderr, "log sanitizer let through %s: [%.*s]\n", what, static_cast<int>(line.size()), line.data());
  std::abort();
}

const std::regex& allowed_shape() {
  static const std::regex shape = [] {
    std::string codes;
    for (std::string_view c : bundle_error_codes()) codes += (codes.empty() ? "" : "|") + std::string(c);
    std::string version = QADERLY_VERSION;
    std::string escaped;
    for (char c : version) escaped += c == '.' ? std::string("\\.") : std::string(1, c);
    return std::regex("^(20[0-9]{2})-([0-9]{2})-([0-9]{2})T([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]Z "
                      "(INFO application starting version=" + escaped + " os=(windows|linux|macos)|"
                      "ERROR command failed error_code=(" + codes + "))$",
                      std::regex::ECMAScript | std::regex::optimize);
  }();
  return shape;
}

void check_line(std::string_view line) {
  if (line.size() > 128) finding("an over-long line", line);
  std::cmatch m;
  if (!std::regex_match(line.begin(), line.end(), m, allowed_shape())) finding("a line of no allowed shape", line);
  const std::chrono::year_month_day day{std::chrono::year{std::stoi(m[1].str())},
                                        std::chrono::month{static_cast<unsigned>(std::stoi(m[2].str()))},
                                        std::chrono::day{static_cast<unsigned>(std::stoi(m[3].str()))}};
  if (!day.ok()) finding("a date that does not exist", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  if ((mode & 1) == 0) {
    const auto kept = sanitize_log_line(input);
    if (!kept) return 0;
    check_line(*kept);
    if (input.size() > kLongestBundleLine) finding("a line from an over-long input", *kept);
    for (char c : input)
      if (static_cast<unsigned char>(c) >= 0x80) finding("a line from a non-ASCII input", *kept);
    return 0;
  }

  RecentFailures recent;
  const std::string text = sanitize_log_text(input, (mode & 2) != 0, recent);
  if (!text.empty() && text.back() != '\n') finding("a text without its final line feed", text);
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    check_line(std::string_view(text).substr(at, end - at));
    at = end + 1;
    ++lines;
  }
  std::size_t feeds = 0;
  for (char c : input) feeds += c == '\n';
  if (lines > feeds) finding("more lines than the input had", text);
  if (recent.lines().size() > kRecentFailureCount) finding("a ring of more than 200 lines", text);
  for (const std::string& r : recent.lines()) {
    check_line(r);
    if (r.find(" ERROR command failed error_code=") == std::string::npos) finding("a recent line that is no failure", r);
    if (text.find(r + "\n") == std::string::npos) finding("a recent line that is not in the text", r);
  }
  return 0;
}
