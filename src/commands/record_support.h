// What the record commands share: writing record fields for the page (every key
// always written, an absent value as null) and their answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/args.h"
#include "commands/json_fields.h"
#include "dispatch/call.h"
#include "commands/support.h"

namespace tavrilo {

inline ojson json_or_null(const std::optional<std::string>& v) { return v ? ojson(*v) : ojson(nullptr); }
inline ojson json_or_null(const std::optional<std::int64_t>& v) { return v ? ojson(*v) : ojson(nullptr); }

// A JSON array of the records, each written by `write`.
template <class T, class W>
ojson json_array_of(const std::vector<T>& items, W write) {
  ojson out = ojson::array();
  out.get_ref<ojson::array_t&>().reserve(items.size());
  for (const auto& item : items) out.push_back(write(item));
  return out;
}

// The page's answer to a command that returns a record: its JSON, or the error object.
template <class T, class W>
Reply reply_of(const Result<T>& result, W write) {
  return result.ok() ? Reply::success(write(result.value())) : error_reply(result.error());
}

// The same answer written as JSON text by the record's write_json.
template <class T>
Reply text_reply_of(const Result<T>& result) {
  if (!result.ok()) return error_reply(result.error());
  return to_reply(Result<JsonText>(commands::answer_json(result.value())));
}

}  // namespace tavrilo
