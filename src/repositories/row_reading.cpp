/*
 * Decodes a JSON array text into strings, in array order.
 */
#include "repositories/row_reading.h"

#include <nlohmann/json.hpp>

namespace tavrilo {

Result<std::vector<std::string>> read_text_array(std::string_view json) {
  std::vector<std::string> out;
  if (json.empty()) return out;  // an aggregate over no rows
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  // Malformed text parses without an exception to a discarded value, which is no array, so it
  // fails here too.
  if (!parsed.is_array()) return AppError(ErrorKind::Sql, "unreadable name list");
  out.reserve(parsed.size());
  for (const auto& v : parsed)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

}  // namespace tavrilo
