// The records' JSON forms as answers: a record written by its own write_json,
// a list as an array of them, straight into the answer's text.
#pragma once

#include <vector>

#include "base/json_text.h"
#include "dispatch/call.h"

namespace tavrilo {

// A list of records as a JSON array, each written by its record's write_json.
template <class R>
void write_json(JsonText& out, const std::vector<R>& items) {
  out.begin_array();
  for (const auto& item : items) write_json(out, item);
  out.end_array();
}

}  // namespace tavrilo

namespace tavrilo::commands {

// A record as the whole of an answer, written by its record's write_json
// (declared beside the record, in its namespace).
template <class R>
JsonText answer_json(const R& record) {
  JsonText out;
  write_json(out, record);
  return out;
}

}  // namespace tavrilo::commands
