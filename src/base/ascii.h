// Character classes of plain ASCII, the same in every locale (the <cctype>
// functions depend on the process's locale and take an int that must not be a
// negative char).
#pragma once

namespace tavrilo {

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace tavrilo
