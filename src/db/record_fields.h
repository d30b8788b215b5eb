// One description of a stored record as the page receives it: for each field its
// page name, the column of the record's statements it is read from, and the
// member of the record's struct that holds it (whose type is the field's kind:
// text, optional text, integer, optional integer, boolean stored as 0 or 1, a
// list of texts aggregated by json_group_array, a count that is never negative,
// written unsigned and described to the page as an integer, a small unsigned
// number of a setting (8 or 32 bits, an integer to the page), or an integer
// under each of names the record itself holds, such as a count per table,
// written in the names' order, each name its own identifier needing no
// escapes). A field whose column is
// negative is read by its repository's own code (a list sorted after reading),
// and only written from the struct. A text that is one of a fixed list names the
// list (`values`), the one its validation checks against; the page is told it
// (`describe_answer`), nothing reads or writes by it.
// A field may itself be a described record, an optional one (null when absent)
// or a list of them (`nested`, below): it sits among the plain fields, in the
// wire's order, and is written from the struct by the nested record's own
// description; its rows come from other statements, so its repository fills it.
// From it a row is read into the struct, the struct is written as JSON text, or
// a row is written as JSON text straight from the statement, with no struct in
// between (a list the command only passes on). Keys come in the description's
// order; a column of another storage class than its kind (or NULL where a value
// is required) is the conversion failure the row readers report (db/rows.h).
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/json_text.h"
#include "base/result.h"
#include "db/connection.h"
#include "db/record_description.h"
#include "db/rows.h"

namespace tavrilo {

// A field of R that is a described record, an optional one or a list of them:
// the kind and the nested record's name the page is told, and the writer of
// the field's JSON value from R's struct (made by `nested`).
template <class R>
struct NestedRecord {
  FieldKind kind;
  std::string_view record;
  void (*write)(JsonText& out, const R& r);
};

template <class R>
struct RecordField {
  using Member = std::variant<std::string R::*, std::optional<std::string> R::*, std::int64_t R::*,
                              std::optional<std::int64_t> R::*, bool R::*, std::vector<std::string> R::*,
                              std::uint64_t R::*, std::uint8_t R::*, std::uint32_t R::*,
                              std::map<std::string, std::int64_t> R::*, NestedRecord<R>>;
  std::string_view key;
  int column;
  Member member;
  const ValueList* values = nullptr;
};

template <class R>
using RecordFields = std::span<const RecordField<R>>;

// The record's description as the page receives it, under the page's name for it.
template <class R>
RecordDescription describe_answer(std::string_view name, RecordFields<R> fields) {
  // The kinds in the order of Member's alternatives.
  constexpr FieldKind kKinds[] = {FieldKind::Text,           FieldKind::OptionalText, FieldKind::Integer,
                                  FieldKind::OptionalInteger, FieldKind::Boolean,      FieldKind::TextList,
                                  FieldKind::Integer,         FieldKind::Integer,      FieldKind::Integer,
                                  FieldKind::IntegerMap};
  static_assert(std::size(kKinds) + 1 == std::variant_size_v<typename RecordField<R>::Member>);
  RecordDescription d{name, {}};
  for (const auto& f : fields) {
    if (const auto* nested = std::get_if<NestedRecord<R>>(&f.member)) {
      d.fields.push_back(FieldDescription{f.key, nested->kind, false, false, nullptr, nested->record});
    } else {
      d.fields.push_back(FieldDescription{f.key, kKinds[f.member.index()], false, false, f.values, {}});
    }
  }
  return d;
}

namespace rows {

// One column written as the JSON value of its kind.
Status write_text(JsonText& out, const db::Statement& st, int column);
Status write_optional_text(JsonText& out, const db::Statement& st, int column);
Status write_integer(JsonText& out, const db::Statement& st, int column);
Status write_optional_integer(JsonText& out, const db::Statement& st, int column);
Status write_boolean(JsonText& out, const db::Statement& st, int column);
Status write_text_list(JsonText& out, const db::Statement& st, int column);
Status write_count(JsonText& out, const db::Statement& st, int column);
Result<std::optional<std::int64_t>> optional_integer(const db::Statement& st, int column);
// An integer that is not negative (a negative one is the conversion failure).
Result<std::uint64_t> count(const db::Statement& st, int column);
// An integer from 0 to `most` (any other is the conversion failure).
Result<std::uint64_t> count_at_most(const db::Statement& st, int column, std::uint64_t most);

// The row's fields into `r`; a field with no column (negative: its repository
// fills it from another statement) is left as it was.
template <class R>
Status read_record(const db::Statement& st, RecordFields<R> fields, R& r) {
  for (const auto& f : fields) {
    if (f.column < 0) continue;
    Status done = std::visit(
        [&](auto m) -> Status {
          if constexpr (std::is_same_v<decltype(m), NestedRecord<R>> ||
                        std::is_same_v<decltype(m), std::map<std::string, std::int64_t> R::*>) {
            return {};  // filled by its repository from its own statement
          } else {
            using T = std::remove_cvref_t<decltype(r.*m)>;
            if constexpr (std::is_same_v<T, std::string>) {
              return text_into(st, f.column, r.*m);
            } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
              return optional_text_into(st, f.column, r.*m);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
              QX_ASSIGN(r.*m, integer(st, f.column));
              return {};
            } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) {
              QX_ASSIGN(r.*m, optional_integer(st, f.column));
              return {};
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
              QX_ASSIGN(r.*m, read_text_array(st.column_text_view(f.column)));
              return {};
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
              QX_ASSIGN(r.*m, count(st, f.column));
              return {};
            } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint32_t>) {
              QX_ASSIGN(std::uint64_t v, count_at_most(st, f.column, std::numeric_limits<T>::max()));
              r.*m = static_cast<T>(v);
              return {};
            } else {
              QX_ASSIGN(std::int64_t v, integer(st, f.column));
              r.*m = v != 0;
              return {};
            }
          }
        },
        f.member);
    QX_TRY(done);
  }
  return {};
}

// A new record with the row's fields read in; a field with no column keeps
// what the record starts with.
template <class R>
Result<R> read_new_record(const db::Statement& st, std::type_identity_t<RecordFields<R>> fields) {
  R r;
  QX_TRY(read_record<R>(st, fields, r));
  return r;
}

// The one row `sql` selects with `args` bound to ?1, ?2, ..., read into a new
// record as read_new_record reads it; `missing` when the query has no row.
template <class R, class... Args>
Result<R> read_one(db::Connection& conn, std::string_view sql, std::type_identity_t<RecordFields<R>> fields,
                   AppError missing, const Args&... args) {
  QX_ASSIGN(db::Statement st, conn.query_row(sql, std::move(missing), args...));
  return read_new_record<R>(st, fields);
}

// The fields' members of the record's JSON object (keys and values, no braces),
// straight from the statement: a row whose object holds a value from elsewhere
// is written in parts around it. A field with no column is not in the row: it
// is the failure, never a null or an empty list in its place.
template <class R>
Status write_members(JsonText& out, const db::Statement& st, RecordFields<R> fields) {
  for (const auto& f : fields) {
    if (f.column < 0) return ErrorKind::Operation;
    out.key(f.key);
    Status done = std::visit(
        [&](auto m) -> Status {
          if constexpr (std::is_same_v<decltype(m), NestedRecord<R>> ||
                        std::is_same_v<decltype(m), std::map<std::string, std::int64_t> R::*>) {
            // A nested record or a map is no column of the row: it is written from the struct.
            return ErrorKind::Operation;
          } else {
            using T = std::remove_cvref_t<decltype(std::declval<R&>().*m)>;
            if constexpr (std::is_same_v<T, std::string>) {
              return write_text(out, st, f.column);
            } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
              return write_optional_text(out, st, f.column);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
              return write_integer(out, st, f.column);
            } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) {
              return write_optional_integer(out, st, f.column);
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
              return write_text_list(out, st, f.column);
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
              return write_count(out, st, f.column);
            } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint32_t>) {
              QX_ASSIGN(std::uint64_t v, count_at_most(st, f.column, std::numeric_limits<T>::max()));
              out.unsigned_integer(v);
              return {};
            } else {
              return write_boolean(out, st, f.column);
            }
          }
        },
        f.member);
    QX_TRY(done);
  }
  return {};
}

// The row as the record's JSON object, straight from the statement.
template <class R>
Status write_row(JsonText& out, const db::Statement& st, RecordFields<R> fields) {
  out.begin_object();
  QX_TRY(write_members(out, st, fields));
  out.end_object();
  return {};
}

// Every row of the statement as a JSON array of the record's objects; a row for
// which `keep(st)` is false is left out.
template <class R, class Keep>
Status write_rows(JsonText& out, db::Statement& st, RecordFields<R> fields, Keep keep) {
  out.begin_array();
  QX_TRY(for_each_row(st, [&](db::Statement& row) -> Status {
    if (!keep(row)) return {};
    return write_row(out, row, fields);
  }));
  out.end_array();
  return {};
}
template <class R>
Status write_rows(JsonText& out, db::Statement& st, RecordFields<R> fields) {
  return write_rows(out, st, fields, [](const db::Statement&) { return true; });
}

// The records of a list that is put in natural order after the read (db/text_fold.h),
// each written as JSON text as soon as its row is read, with no struct in
// between; the array is then assembled in that order, stably (rows whose keys
// fold alike keep the order they were read in), lower ranks first.
class NaturallyOrderedRows {
 public:
  // Starts the next record, ordered by `key` within its `rank`; its JSON value
  // is written into the writer returned, before the next record starts.
  JsonText& next(std::string_view key, int rank = 0);
  // The same, records whose keys fold alike ordered by `tie` (compared byte by
  // byte) rather than as they were read: as if read in that order.
  JsonText& next(std::string_view key, int rank, std::string_view tie);
  // The array of the records in order; a record that failed to be written fails `out`.
  void write(JsonText& out) const;
  std::size_t size() const { return starts_.size(); }

 private:
  // The records' texts go into blocks of about kBlockBytes (the first of
  // kFirstBlockBytes), each reserved once:
  // one text grown to the whole list copied all of it again at each doubling
  // before the answer copied it once more.
  static constexpr std::size_t kFirstBlockBytes = 16 * 1024;
  static constexpr std::size_t kBlockBytes = 128 * 1024;
  std::vector<JsonText> blocks_;
  // Each record's block and where its text starts in it (with the separator
  // the block's writer put before every record after its first).
  std::vector<std::uint32_t> blocks_of_;
  std::vector<std::size_t> starts_;
  // The natural_sort_key of each record's key, one after another in one text
  // (a key each would be an allocation each), and where each starts.
  std::string keys_;
  std::vector<std::size_t> key_starts_;
  std::string folded_;  // the key being folded, its storage kept from row to row
  std::vector<int> ranks_;
  // Empty, or the tie of every record, kept the same way.
  std::string ties_;
  std::vector<std::size_t> tie_starts_;
};

}  // namespace rows

// A list of texts as a JSON array.
inline void write_texts(JsonText& out, const std::vector<std::string>& texts) {
  out.begin_array();
  for (const auto& t : texts) out.string(t);
  out.end_array();
}

// Integers under names as a JSON object, in the names' order; each name is the
// record's own identifier (a table's), written as a key with no escapes.
inline void write_integer_map(JsonText& out, const std::map<std::string, std::int64_t>& values) {
  out.begin_object();
  for (const auto& [name, n] : values) {
    out.key(name);
    out.integer(n);
  }
  out.end_object();
}

// The fields' members of the record's JSON object (keys and values, no
// braces) from its struct: a record that holds others is written in parts
// around them.
template <class R>
void write_record_members(JsonText& out, RecordFields<R> fields, const R& r) {
  for (const auto& f : fields) {
    out.key(f.key);
    std::visit(
        [&](auto m) {
          if constexpr (std::is_same_v<decltype(m), NestedRecord<R>>) {
            m.write(out, r);
          } else {
            using T = std::remove_cvref_t<decltype(r.*m)>;
            if constexpr (std::is_same_v<T, std::string>) {
              out.string(r.*m);
            } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
              out.optional_string(r.*m);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
              out.integer(r.*m);
            } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) {
              out.optional_integer(r.*m);
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
              write_texts(out, r.*m);
            } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::uint8_t> ||
                                 std::is_same_v<T, std::uint32_t>) {
              out.unsigned_integer(r.*m);
            } else if constexpr (std::is_same_v<T, std::map<std::string, std::int64_t>>) {
              write_integer_map(out, r.*m);
            } else {
              out.boolean(r.*m);
            }
          }
        },
        f.member);
  }
}

// The record's JSON object from its struct.
template <class R>
void write_record(JsonText& out, RecordFields<R> fields, const R& r) {
  out.begin_object();
  write_record_members(out, fields, r);
  out.end_object();
}

// The same object as a text of its own: a record answered on its own.
template <class R>
JsonText record_text(std::type_identity_t<RecordFields<R>> fields, const R& r) {
  JsonText out;
  write_record<R>(out, fields, r);
  return out;
}

namespace detail {
template <class M>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
  using Record = R;
  using Type = T;
};
template <class T>
struct NestedShape {
  static constexpr FieldKind kind = FieldKind::Record;
  using Record = T;
};
template <class T>
struct NestedShape<std::optional<T>> {
  static constexpr FieldKind kind = FieldKind::OptionalRecord;
  using Record = T;
};
template <class T>
struct NestedShape<std::vector<T>> {
  static constexpr FieldKind kind = FieldKind::RecordList;
  using Record = T;
};
}  // namespace detail

// The field held by `member` (a record, an optional record or a list of them)
// described by `fields`, the nested record's description, under the page's
// name `record` for it:
//   {"powerOfAttorney", -1, nested<&CaseClientEntry::power_of_attorney, kRefFields>("PowerOfAttorneyRef")}
template <auto member, const auto& fields>
constexpr auto nested(std::string_view record) {
  using R = typename detail::MemberOf<decltype(member)>::Record;
  using Shape = detail::NestedShape<typename detail::MemberOf<decltype(member)>::Type>;
  using N = typename Shape::Record;
  static_assert(std::is_convertible_v<decltype(fields), RecordFields<N>>, "fields must describe the nested record");
  void (*write)(JsonText&, const R&) = [](JsonText& out, const R& r) {
    const RecordFields<N> described = fields;
    if constexpr (Shape::kind == FieldKind::OptionalRecord) {
      if (r.*member) {
        write_record(out, described, *(r.*member));
      } else {
        out.null();
      }
    } else if constexpr (Shape::kind == FieldKind::RecordList) {
      out.begin_array();
      for (const N& n : r.*member) write_record(out, described, n);
      out.end_array();
    } else {
      write_record(out, described, r.*member);
    }
  };
  return NestedRecord<R>{Shape::kind, record, write};
}

}  // namespace tavrilo
