/*
 * Decodes single JSON values into C++ values, or into the reason text that says why they were
 * refused. Each decoder looks at the JSON type first and reads the value only when it fits; a
 * misfit goes through `invalid_type` or `invalid_value`, which both name what was found with
 * `unexpected`. The small unsigned integers share one range-checked template. The functions keep
 * no state between calls, and `secret` is the one that fills a caller's buffer instead of
 * returning the value.
 */
#include "commands/args.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tavrilo {
namespace decode {
namespace {

std::string float_text(double d) {
  // Written the way the JSON reader names floats: always with a decimal point.
  char buf[64];
  // Whole numbers below 1e16 get one decimal, so 5 is written `5.0`; 1e16 itself falls through to
  // the loop and becomes `1e+16`.
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e16) {
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 1);
    return std::string(buf, ec == std::errc() ? end : buf);
  }
  // The fewest significant digits that read back the same, in the %g form.
  char* end = buf;
  // 17 significant digits are enough to read any finite double back exactly, so the loop ends with
  // a faithful text. 0.25 gives `0.2` at one digit, which reads back differently, and stops at two
  // with `0.25`.
  for (int prec = 1; prec <= 17; ++prec) {
    end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, prec).ptr;
    double back = 0;
    std::from_chars(buf, end, back);
    if (back == d) break;
  }
  return std::string(buf, end);
}

template <class U>
Decoded<U> unsigned_of(const ajson& v, std::string_view name) {
  // True for signed and unsigned storage alike, but not for floats: 5.0 is refused as a wrong
  // type.
  if (!v.is_number_integer()) return invalid_type(v, name);
  // Signed storage can also hold a number that is not negative, so the sign is tested, not the
  // storage. Reading a negative number as unsigned below would wrap it.
  if (!v.is_number_unsigned() && v.get<std::int64_t>() < 0) return invalid_value(v, name);
  auto n = v.get<std::uint64_t>();
  // For `u8`, 255 passes and 256 is refused as an invalid value; the cast below therefore cannot
  // truncate.
  if (n > std::numeric_limits<U>::max()) return invalid_value(v, name);
  return static_cast<U>(n);
}

}  // namespace

std::string unexpected(const ajson& v) {
  switch (v.type()) {
    case ajson::value_t::null:
      return "null";
    case ajson::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case ajson::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case ajson::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case ajson::value_t::number_float:
      return "floating point `" + float_text(v.get<double>()) + "`";
    case ajson::value_t::string:
      // Dumping the text as JSON adds the quotes and escapes control characters; the `replace`
      // handler substitutes bytes that are not UTF-8, where the default would throw.
      return "string " + ajson(v.get<std::string>()).dump(-1, ' ', false, ajson::error_handler_t::replace);
    case ajson::value_t::array:
      return "sequence";
    case ajson::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

DecodeFailure invalid_type(const ajson& v, std::string_view expected) {
  return {"invalid type: " + unexpected(v) + ", expected " + std::string(expected)};
}

DecodeFailure invalid_value(const ajson& v, std::string_view expected) {
  return {"invalid value: " + unexpected(v) + ", expected " + std::string(expected)};
}

DecodeFailure invalid_length(std::size_t n, std::string_view expected) {
  return {"invalid length " + std::to_string(n) + ", expected " + std::string(expected)};
}

DecodeFailure missing_field(std::string_view key) { return {"missing field `" + std::string(key) + "`"}; }

std::optional<DecodeFailure> secret(const ajson& v, SecretString& out) {
  if (!v.is_string()) return invalid_type(v, "a string");
  std::string& text = out.mutable_str();
  // The old text is overwritten before the assignment, which may release its buffer. A value of
  // the wrong type returns earlier and leaves `out` as it was.
  wipe(text);
  // Reads by reference, since `get<std::string>()` would make a temporary copy of the secret.
  text.assign(v.get_ref<const std::string&>());
  return std::nullopt;
}

Decoded<std::string> text(const ajson& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.get<std::string>();
}

Decoded<std::optional<std::string>> optional_text(const ajson& v) {
  // Null is a success holding an empty optional, not a failure.
  if (v.is_null()) return std::optional<std::string>{};
  if (!v.is_string()) return invalid_type(v, "a string");
  return std::optional<std::string>(v.get<std::string>());
}

Decoded<bool> boolean(const ajson& v) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  return v.get<bool>();
}

Decoded<std::uint8_t> u8(const ajson& v) { return unsigned_of<std::uint8_t>(v, "u8"); }
Decoded<std::uint32_t> u32(const ajson& v) { return unsigned_of<std::uint32_t>(v, "u32"); }

Decoded<std::int64_t> i64(const ajson& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();  // signed storage
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    // Compared while still unsigned: 9223372036854775807 passes, and 9223372036854775808 is
    // refused before the cast could turn it negative.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return invalid_value(v, "i64");
    return static_cast<std::int64_t>(n);
  }
  return invalid_type(v, "i64");
}

Decoded<std::vector<std::string>> text_list(const ajson& v) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    // The reason names the bad element, not the list: `["a", 5]` fails with "invalid type: integer
    // `5`, expected a string".
    if (!e.is_string()) return invalid_type(e, "a string");
    out.push_back(e.get<std::string>());
  }
  return out;
}

}  // namespace decode

}  // namespace tavrilo
