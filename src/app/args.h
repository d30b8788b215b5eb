// Argument decoding: takes one argument out of a call by its key and decodes it
// with the page's rules, or gives the plain-text rejection. Input records are
// described by a table of fields (RecordSpec) and decoded from either the object
// or the array form by one mechanism.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/call.h"

namespace tavrilo {

// A decoding failure: the reason text of the JSON reader ("invalid type: ...").
struct DecodeFailure {
  std::string reason;
};

template <class T>
using Decoded = std::variant<T, DecodeFailure>;

namespace decode {

// "string \"x\"", "integer `5`", "map", ...: how the reader names what it found.
std::string unexpected(const ajson& v);
DecodeFailure invalid_type(const ajson& v, std::string_view expected);
DecodeFailure invalid_value(const ajson& v, std::string_view expected);
DecodeFailure invalid_length(std::size_t n, std::string_view expected);
DecodeFailure missing_field(std::string_view key);

// Leaf decoders.
Decoded<std::string> text(const ajson& v);
Decoded<std::optional<std::string>> optional_text(const ajson& v);
Decoded<bool> boolean(const ajson& v);
Decoded<std::uint8_t> u8(const ajson& v);
Decoded<std::uint32_t> u32(const ajson& v);
Decoded<std::int64_t> i64(const ajson& v);
Decoded<std::vector<std::string>> text_list(const ajson& v);

}  // namespace decode

// One field of an input record.
template <class R>
struct FieldSpec {
  std::string_view key;
  // Decodes the value into the record; an error reason on failure.
  std::function<std::optional<DecodeFailure>(const ajson&, R&)> read;
  // An optional field is absent when missing (object form) or null.
  bool optional = false;
  // A field with a default takes it when missing (object form) or when the array ends before it.
  std::function<void(R&)> set_default;
};

template <class R>
struct RecordSpec {
  std::string_view name;  // "InitializeInput": named as "struct InitializeInput"
  std::vector<FieldSpec<R>> fields;
};

namespace field {

template <class R, class T, class D>
FieldSpec<R> make(std::string_view key, T R::*member, D decoder, bool optional = false) {
  return FieldSpec<R>{key,
                      [member, decoder](const ajson& v, R& r) -> std::optional<DecodeFailure> {
                        auto d = decoder(v);
                        if (auto* f = std::get_if<DecodeFailure>(&d)) return *f;
                        r.*member = std::move(std::get<0>(d));
                        return std::nullopt;
                      },
                      optional,
                      {}};
}

template <class R>
FieldSpec<R> text(std::string_view key, std::string R::*m) {
  return make(key, m, decode::text);
}
template <class R>
FieldSpec<R> optional_text(std::string_view key, std::optional<std::string> R::*m) {
  return make(key, m, decode::optional_text, true);
}
template <class R>
FieldSpec<R> boolean(std::string_view key, bool R::*m) {
  return make(key, m, decode::boolean);
}
template <class R>
FieldSpec<R> u8(std::string_view key, std::uint8_t R::*m) {
  return make(key, m, decode::u8);
}
template <class R>
FieldSpec<R> u32(std::string_view key, std::uint32_t R::*m) {
  return make(key, m, decode::u32);
}
template <class R>
FieldSpec<R> i64(std::string_view key, std::int64_t R::*m) {
  return make(key, m, decode::i64);
}
template <class R>
FieldSpec<R> text_list(std::string_view key, std::vector<std::string> R::*m) {
  return make(key, m, decode::text_list);
}
// An optional field of any decodable type: null or missing gives nullopt.
template <class R, class T, class D>
FieldSpec<R> optional(std::string_view key, std::optional<T> R::*m, D decoder) {
  return FieldSpec<R>{key,
                      [m, decoder](const ajson& v, R& r) -> std::optional<DecodeFailure> {
                        if (v.is_null()) {
                          r.*m = std::nullopt;
                          return std::nullopt;
                        }
                        auto d = decoder(v);
                        if (auto* f = std::get_if<DecodeFailure>(&d)) return *f;
                        r.*m = std::move(std::get<0>(d));
                        return std::nullopt;
                      },
                      true,
                      {}};
}
template <class R, class T>
FieldSpec<R> with_default(FieldSpec<R> f, T R::*m, T value) {
  f.set_default = [m, value](R& r) { r.*m = value; };
  return f;
}

}  // namespace field

// Decodes a record from its object or array form.
template <class R>
Decoded<R> decode_record(const RecordSpec<R>& layout, const ajson& v) {
  R r{};
  const std::string struct_name = "struct " + std::string(layout.name);
  if (v.is_object()) {
    std::vector<bool> seen(layout.fields.size(), false);
    for (auto it = v.begin(); it != v.end(); ++it) {
      for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        if (layout.fields[i].key != it.key()) continue;
        if (auto f = layout.fields[i].read(it.value(), r)) return *f;
        seen[i] = true;
        break;
      }
    }
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
      if (seen[i]) continue;
      const auto& f = layout.fields[i];
      if (f.set_default) {
        f.set_default(r);
      } else if (!f.optional) {
        return decode::missing_field(f.key);
      }
    }
    return r;
  }
  if (v.is_array()) {
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
      const auto& f = layout.fields[i];
      if (i >= n) {
        if (!f.set_default)
          return decode::invalid_length(
              n, struct_name + " with " + std::to_string(layout.fields.size()) + " elements");
        f.set_default(r);
        continue;
      }
      if (auto fail = f.read(v[i], r)) return *fail;
    }
    if (n > layout.fields.size()) return decode::invalid_length(n, "fewer elements in array");
    return r;
  }
  return decode::invalid_type(v, struct_name);
}

// The argument reader of one call: each method takes the argument under `key`.
// On the first failure it keeps the rejection text and every later read fails too.
class Args {
 public:
  explicit Args(const Call& call) : call_(call) {}

  std::optional<std::string> text(std::string_view key) { return get(key, decode::text, false); }
  std::optional<bool> boolean(std::string_view key) { return get(key, decode::boolean, false); }
  // An optional text argument: absent when missing or null.
  std::optional<std::optional<std::string>> optional_text(std::string_view key) {
    return get(key, decode::optional_text, true);
  }
  template <class R>
  std::optional<R> record(std::string_view key, const RecordSpec<R>& layout) {
    return get(key, [&layout](const ajson& v) { return decode_record(layout, v); }, false);
  }
  // An optional record argument: absent when missing or null.
  template <class R>
  std::optional<std::optional<R>> optional_record(std::string_view key, const RecordSpec<R>& layout) {
    return get(
        key,
        [&layout](const ajson& v) -> Decoded<std::optional<R>> {
          if (v.is_null()) return std::optional<R>{};
          auto d = decode_record(layout, v);
          if (auto* f = std::get_if<DecodeFailure>(&d)) return *f;
          return std::optional<R>(std::move(std::get<0>(d)));
        },
        true);
  }

  bool failed() const { return rejection_.has_value(); }
  // "invalid args `key` for command `cmd`: reason"
  Reply rejection() const { return Reply::reject_text(*rejection_); }

 private:
  template <class D>
  auto get(std::string_view key, D decoder, bool optional) -> std::optional<
      std::remove_cvref_t<decltype(std::get<0>(decoder(std::declval<const ajson&>())))>> {
    using T = std::remove_cvref_t<decltype(std::get<0>(decoder(std::declval<const ajson&>())))>;
    if (rejection_) return std::nullopt;
    if (call_.bytes_payload) {
      fail(key, "command " + call_.cmd + " expected a value for key " + std::string(key) +
                    " but the IPC call used a bytes payload");
      return std::nullopt;
    }
    const ajson* value = nullptr;
    if (call_.args.is_object()) {
      auto it = call_.args.find(std::string(key));
      if (it != call_.args.end()) value = &*it;
    }
    if (value == nullptr) {
      if (optional) {
        static const ajson kNull = nullptr;
        value = &kNull;
      } else {
        fail(key, "command " + call_.cmd + " missing required key " + std::string(key));
        return std::nullopt;
      }
    }
    auto d = decoder(*value);
    if (auto* f = std::get_if<DecodeFailure>(&d)) {
      fail(key, f->reason);
      return std::nullopt;
    }
    return std::optional<T>(std::move(std::get<0>(d)));
  }

  void fail(std::string_view key, const std::string& reason) {
    rejection_ = "invalid args `" + std::string(key) + "` for command `" + call_.cmd + "`: " + reason;
  }

  const Call& call_;
  std::optional<std::string> rejection_;
};

}  // namespace tavrilo
