// Parsing for the files whose readers must be strict (security file, journals,
// backup envelope, manifests): nlohmann's parser on its own skips a byte-order
// mark and keeps the last of two equal keys without a word; this refuses both.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.h"

namespace tavrilo {

// One JSON value with only JSON white space around it, to the text's last byte;
// nullopt when the text has a byte-order mark, a key twice in one object, a NUL
// byte anywhere, or is not JSON.
std::optional<ojson> parse_strict_json(std::string_view text);

// An integer within [0, max]: no fraction (1.0 too is refused), no sign, no string.
std::optional<std::uint64_t> strict_unsigned(const ojson& value, std::uint64_t max);

}  // namespace tavrilo
