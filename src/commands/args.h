// Argument decoding: takes one argument out of a call by its key and decodes it
// with the page's rules, or gives the plain-text rejection. Records are described
// by one table of fields (RecordLayout) that serves both ways: decoding from the
// object or the array form, and encoding to the object the page receives. The
// same table tells the page each field's kind (`describe_record`).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/secret.h"
#include "db/record_description.h"
#include "dispatch/call.h"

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
// A secret text (a typed password or recovery key) copied straight from the call
// into its wiped buffer, so no other copy of it is left behind. It fails as
// `text` does: only a value that is not a text is ever named.
std::optional<DecodeFailure> secret(const ajson& v, SecretString& out);

}  // namespace decode

// How a field's value is written for the page.
namespace encode {
inline ojson value(const std::string& v) { return v; }
inline ojson value(bool v) { return v; }
template <class T>
  requires std::is_arithmetic_v<T>
ojson value(T v) {
  return v;
}
inline ojson value(const std::vector<std::string>& v) { return v; }
template <class T>
ojson value(const std::optional<T>& v) {
  return v ? value(*v) : ojson(nullptr);
}
}  // namespace encode

// One field of a record.
template <class R>
struct FieldLayout {
  std::string_view key;
  // Decodes the value into the record; an error reason on failure.
  std::function<std::optional<DecodeFailure>(const ajson&, R&)> read;
  // The field's value as the page receives it.
  std::function<ojson(const R&)> write;
  // An optional field is absent when missing (object form) or null.
  bool optional = false;
  // A field with a default takes it when missing (object form) or when the array ends before it.
  std::function<void(R&)> set_default;
  // A secret field is overwritten by this once the command is done with the
  // record (or at once when the record failed to decode); it is never written.
  std::function<void(R&)> wipe = {};
  // What the field holds, for the records' description; decoding does not read it.
  FieldKind kind = FieldKind::Text;
  // The only texts the field may hold (`field::one_of`), from the same list the
  // command's validation checks them against.
  const ValueList* values = nullptr;
  // A nested record's description (and those nested in it), appended to `out`.
  std::function<void(std::vector<RecordDescription>& out)> describe_nested = {};
  std::string_view nested_name = {};
};

template <class R>
struct RecordLayout {
  std::string_view name;  // "InitializeInput": named as "struct InitializeInput"
  std::vector<FieldLayout<R>> fields;
  // The page's name for the record where it is not the decoder's own: the
  // profile is decoded and answered as one struct, but the page may leave out
  // fields of its input that the answer always holds.
  std::string_view described_as = {};

  std::string_view page_name() const { return described_as.empty() ? name : described_as; }
};

namespace field {

// The kind of a member of type T.
template <class T>
constexpr FieldKind kind_of() {
  if constexpr (std::is_same_v<T, std::string>) {
    return FieldKind::Text;
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return FieldKind::OptionalText;
  } else if constexpr (std::is_same_v<T, bool>) {
    return FieldKind::Boolean;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return FieldKind::Integer;
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return FieldKind::TextList;
  } else if constexpr (requires { typename T::value_type; } &&
                       std::is_same_v<T, std::optional<typename T::value_type>>) {
    if constexpr (std::is_arithmetic_v<typename T::value_type>) {
      return FieldKind::OptionalInteger;
    } else {
      return FieldKind::OptionalRecord;
    }
  } else {
    return FieldKind::Record;
  }
}

template <class R, class T, class D>
FieldLayout<R> make(std::string_view key, T R::*member, D decoder, bool optional = false) {
  FieldLayout<R> made{key,
                      [member, decoder](const ajson& v, R& r) -> std::optional<DecodeFailure> {
                        auto d = decoder(v);
                        if (auto* f = std::get_if<DecodeFailure>(&d)) return *f;
                        r.*member = std::move(std::get<0>(d));
                        return std::nullopt;
                      },
                      [member](const R& r) { return encode::value(r.*member); },
                      optional,
                      {}};
  made.kind = kind_of<T>();
  return made;
}

template <class R>
FieldLayout<R> text(std::string_view key, std::string R::*m) {
  return make(key, m, decode::text);
}
template <class R>
FieldLayout<R> optional_text(std::string_view key, std::optional<std::string> R::*m) {
  return make(key, m, decode::optional_text, true);
}
template <class R>
FieldLayout<R> boolean(std::string_view key, bool R::*m) {
  return make(key, m, decode::boolean);
}
template <class R>
FieldLayout<R> u8(std::string_view key, std::uint8_t R::*m) {
  return make(key, m, decode::u8);
}
template <class R>
FieldLayout<R> u32(std::string_view key, std::uint32_t R::*m) {
  return make(key, m, decode::u32);
}
template <class R>
FieldLayout<R> i64(std::string_view key, std::int64_t R::*m) {
  return make(key, m, decode::i64);
}
template <class R>
FieldLayout<R> text_list(std::string_view key, std::vector<std::string> R::*m) {
  return make(key, m, decode::text_list);
}
// Writes an optional value the page can receive; a field of a type that only
// ever comes in (a nested input record) has no writer.
template <class R, class T>
std::function<ojson(const R&)> optional_writer(std::optional<T> R::*m) {
  if constexpr (requires(const T& v) { encode::value(v); }) {
    return [m](const R& r) { return encode::value(r.*m); };
  } else {
    return {};
  }
}
// An optional field of any decodable type: null or missing gives nullopt.
template <class R, class T, class D>
FieldLayout<R> optional(std::string_view key, std::optional<T> R::*m, D decoder) {
  FieldLayout<R> made{key,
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
                      optional_writer(m),
                      true,
                      {}};
  made.kind = kind_of<std::optional<T>>();
  return made;
}
// A secret text (a password, a recovery key): decoded like a text, never
// written for the page, and wiped by `wipe_secrets`.
template <class R>
FieldLayout<R> secret(std::string_view key, SecretString R::*m) {
  return FieldLayout<R>{key,
                        [m](const ajson& v, R& r) { return decode::secret(v, r.*m); },
                        {},
                        false,
                        {},
                        [m](R& r) { wipe((r.*m).mutable_str()); },
                        FieldKind::Text};
}
template <class R, class T>
FieldLayout<R> with_default(FieldLayout<R> f, T R::*m, T value) {
  f.set_default = [m, value](R& r) { r.*m = value; };
  return f;
}
// A text that is one of `values`: decoded as any text (the command's validation
// rejects another one with its own error), described with its values. The list
// is the one that validation checks against, so the two cannot drift apart.
template <class R>
FieldLayout<R> one_of(FieldLayout<R> f, const ValueList& values) {
  f.values = &values;
  return f;
}

}  // namespace field

// The record as the page receives it: an object with the layout's keys, in order.
// A layout names each key once, so each field is appended without looking
// for its key first (lists of thousands of records are encoded here).
template <class R>
ojson encode_record(const RecordLayout<R>& layout, const R& r) {
  ojson o = ojson::object();
  auto& fields = o.get_ref<ojson::object_t&>();
  fields.reserve(layout.fields.size());
  for (const auto& f : layout.fields) fields.emplace_back(std::string(f.key), f.write ? f.write(r) : ojson(nullptr));
  return o;
}

// One field as the page is told it.
template <class R>
FieldDescription describe_field(const FieldLayout<R>& f) {
  return FieldDescription{f.key,     f.kind, f.optional || static_cast<bool>(f.set_default), static_cast<bool>(f.wipe),
                          f.values, f.nested_name};
}

// Whether `out` holds a record of that name already.
inline bool is_described(std::string_view name, const std::vector<RecordDescription>& out) {
  return std::any_of(out.begin(), out.end(), [name](const RecordDescription& d) { return d.name == name; });
}

// The record's description, then those of the records nested in it, each once.
template <class R>
void describe_record(const RecordLayout<R>& layout, std::vector<RecordDescription>& out) {
  if (is_described(layout.page_name(), out)) return;
  RecordDescription d{layout.page_name(), {}};
  for (const auto& f : layout.fields) d.fields.push_back(describe_field(f));
  out.push_back(std::move(d));
  for (const auto& f : layout.fields)
    if (f.describe_nested) f.describe_nested(out);
}

// Overwrites the record's secret fields.
template <class R>
void wipe_secrets(const RecordLayout<R>& layout, R& r) {
  for (const auto& f : layout.fields)
    if (f.wipe) f.wipe(r);
}

namespace detail {

// The fields of `r` read from the object or array form; the failure otherwise.
template <class R>
std::optional<DecodeFailure> decode_fields(const RecordLayout<R>& layout, const ajson& v, R& r) {
  const std::string struct_name = "struct " + std::string(layout.name);
  if (v.is_object()) {
    // Call arguments arrive as a map sorted by key, so the first failing key in
    // byte order is the one reported, whatever order the text had. (A repeated
    // key already kept only its last value when parsed.)
    std::vector<bool> seen(layout.fields.size(), false);
    for (auto it = v.begin(); it != v.end(); ++it) {
      for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        if (layout.fields[i].key != it.key()) continue;
        if (auto f = layout.fields[i].read(it.value(), r)) return f;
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
    return std::nullopt;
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
      if (auto fail = f.read(v[i], r)) return fail;
    }
    if (n > layout.fields.size()) return decode::invalid_length(n, "fewer elements in array");
    return std::nullopt;
  }
  return decode::invalid_type(v, struct_name);
}

}  // namespace detail

// Decodes a record from its object or array form. A record that fails has its
// secret fields wiped before it goes.
template <class R>
Decoded<R> decode_record(const RecordLayout<R>& layout, const ajson& v) {
  R r{};
  if (auto failure = detail::decode_fields(layout, v, r)) {
    wipe_secrets(layout, r);
    return *std::move(failure);
  }
  return r;
}

namespace field {

// A list of records, each element in its object or array form. The first bad
// element fails the whole list with its own reason.
template <class R, class E>
FieldLayout<R> record_list(std::string_view key, std::vector<E> R::*m, const RecordLayout<E>& element) {
  return FieldLayout<R>{key,
                      [m, &element](const ajson& v, R& r) -> std::optional<DecodeFailure> {
                        if (!v.is_array()) return decode::invalid_type(v, "a sequence");
                        std::vector<E> out;
                        out.reserve(v.size());
                        for (const auto& e : v) {
                          auto d = decode_record(element, e);
                          if (auto* f = std::get_if<DecodeFailure>(&d)) return *f;
                          out.push_back(std::move(std::get<0>(d)));
                        }
                        r.*m = std::move(out);
                        return std::nullopt;
                      },
                      [m, &element](const R& r) {
                        ojson list = ojson::array();
                        for (const auto& e : r.*m) list.push_back(encode_record(element, e));
                        return list;
                      },
                      false,
                      {},
                      {},
                      FieldKind::RecordList,
                      {},
                      [&element](std::vector<RecordDescription>& out) { describe_record(element, out); },
                      element.name};
}

// An optional nested record read by its own layout: null or missing gives nullopt.
template <class R, class E>
FieldLayout<R> optional_record(std::string_view key, std::optional<E> R::*m, const RecordLayout<E>& (*element)()) {
  FieldLayout<R> f = optional(key, m, [element](const ajson& v) { return decode_record(element(), v); });
  f.describe_nested = [element](std::vector<RecordDescription>& out) { describe_record(element(), out); };
  f.nested_name = element().name;
  return f;
}

}  // namespace field

// The argument reader of one call: each method takes the argument under `key`.
// On the first failure it keeps the rejection text and every later read fails too.
class Args {
 public:
  explicit Args(const Call& call) : call_(call) {}

  std::optional<std::string> text(std::string_view key) { return get(key, decode::text, false); }
  std::optional<bool> boolean(std::string_view key) { return get(key, decode::boolean, false); }
  // A secret text (a typed password or recovery key), wiped when the handler
  // is done with it; empty when decoding failed.
  SecretString secret(std::string_view key) {
    SecretString out;
    (void)get(
        key, [&out](const ajson& v) -> Decoded<bool> {
          if (auto f = decode::secret(v, out)) return *f;
          return true;
        },
        false);
    return out;
  }
  // An optional text argument: absent when missing or null.
  std::optional<std::optional<std::string>> optional_text(std::string_view key) {
    return get(key, decode::optional_text, true);
  }
  template <class R>
  std::optional<R> record(std::string_view key, const RecordLayout<R>& layout) {
    return get(key, [&layout](const ajson& v) { return decode_record(layout, v); }, false);
  }
  // An optional record argument: absent when missing or null.
  template <class R>
  std::optional<std::optional<R>> optional_record(std::string_view key, const RecordLayout<R>& layout) {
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

  // One of a command's own arguments, read into `r` by the layout's field under
  // its key (absent is null for an optional field).
  template <class R>
  bool field(const FieldLayout<R>& f, R& r) {
    auto read = get(
        f.key,
        [&f, &r](const ajson& v) -> Decoded<bool> {
          if (auto failure = f.read(v, r)) return *std::move(failure);
          return true;
        },
        f.optional);
    return read.has_value();
  }

  // An argument of a shape the layouts do not describe, read by the command's
  // own decoder (absent is null when `optional`).
  template <class D>
  auto custom(std::string_view key, D decoder, bool optional) {
    return get(key, std::move(decoder), optional);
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
