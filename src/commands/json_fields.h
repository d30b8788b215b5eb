// Small pieces of the records' JSON forms: absent optional values are null, and
// lists are arrays of the records' own forms.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/call.h"

namespace tavrilo::commands {

inline ojson optional_json(const std::optional<std::string>& v) { return v ? ojson(*v) : ojson(nullptr); }

template <class T, class F>
ojson json_array_of(const std::vector<T>& items, F&& item_json) {
  ojson list = ojson::array();
  for (const T& item : items) list.push_back(item_json(item));
  return list;
}

}  // namespace tavrilo::commands
