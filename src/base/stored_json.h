// The JSON files the vault, the backups and the exports store (the security
// file, the journals, the backup and export manifests) are objects of fixed
// keys in a fixed order. Each is described once, key by member, and built into
// a tree by one writer; each file then dumps the tree in its own form (compact
// or indented, bytes that are not UTF-8 replaced or refused). Their readers are
// strict and stay each file's own (base/strict_json.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/error.h"

namespace tavrilo {

// One key of a stored object and the member of R it holds. A value that is no
// member as it stands (a name for an enum, a nested object, a map) is made by a
// function of the record.
template <class R>
struct StoredField {
  using Member = std::variant<std::string R::*, std::optional<std::string> R::*, std::int64_t R::*,
                              std::uint8_t R::*, std::uint32_t R::*, std::uint64_t R::*,
                              std::optional<std::uint64_t> R::*, bool R::*, ojson (*)(const R&)>;
  std::string_view key;
  Member member;
};

template <class R>
using StoredFields = std::span<const StoredField<R>>;

// The record's object, its keys in the description's order; an absent optional is null.
template <class R>
ojson stored_object(StoredFields<R> fields, const R& r) {
  ojson o = ojson::object();
  for (const auto& f : fields) {
    ojson& slot = o[std::string(f.key)];
    std::visit(
        [&](auto m) {
          if constexpr (std::is_same_v<decltype(m), ojson (*)(const R&)>) {
            slot = m(r);
          } else {
            const auto& v = r.*m;
            using T = std::remove_cvref_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::optional<std::string>> ||
                          std::is_same_v<T, std::optional<std::uint64_t>>) {
              slot = v ? ojson(*v) : ojson(nullptr);
            } else {
              slot = v;
            }
          }
        },
        f.member);
  }
  return o;
}

}  // namespace tavrilo
