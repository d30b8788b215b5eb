// Small pieces of the records' JSON forms: absent optional values are null, lists
// are arrays of the records' own forms, and a record's keys come in its fixed
// order. Lists of tens of thousands of records go to the page, so values are
// moved in and keys appended without a look-up.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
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

inline ojson optional_json(std::optional<std::string>&& v) { return v ? ojson(std::move(*v)) : ojson(nullptr); }

// A JSON object filled key by key, each key once, in the order of the record.
class JsonRecord {
 public:
  explicit JsonRecord(std::size_t fields) : object_(ojson::value_t::object) { entries().reserve(fields); }
  JsonRecord& add(const char* key, ojson value) {
    entries().emplace_back(key, std::move(value));
    return *this;
  }
  ojson take() { return std::move(object_); }

 private:
  ojson::object_t& entries() { return object_.get_ref<ojson::object_t&>(); }
  ojson object_;
};

template <class T, class F>
ojson json_array_of(std::vector<T>&& items, F&& item_json) {
  ojson list = ojson::array();
  list.get_ref<ojson::array_t&>().reserve(items.size());
  for (T& item : items) list.push_back(item_json(std::move(item)));
  return list;
}

// A record as the whole of an answer, written by its record's write_json
// (declared beside the record, in its namespace).
template <class R>
JsonText answer_json(const R& record) {
  JsonText out;
  write_json(out, record);
  return out;
}

}  // namespace tavrilo::commands
