// What a record's fields are, as the page is told them: the same kinds the
// input layouts (commands/args.h) decode and the stored records' descriptions
// (db/record_fields.h) write, gathered into one form that `qx-commands
// --describe` prints and the page's generated types are made from. Nothing
// decodes or writes from it.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace tavrilo {

enum class FieldKind {
  Text,
  OptionalText,
  Integer,
  OptionalInteger,
  Boolean,
  TextList,
  // An integer under each of names the record holds (a count per table).
  IntegerMap,
  Record,
  OptionalRecord,
  RecordList,
};

// The kind's name in the description: "text", "optionalText", ...
constexpr std::string_view field_kind_name(FieldKind kind) {
  switch (kind) {
    case FieldKind::Text: return "text";
    case FieldKind::OptionalText: return "optionalText";
    case FieldKind::Integer: return "integer";
    case FieldKind::OptionalInteger: return "optionalInteger";
    case FieldKind::Boolean: return "boolean";
    case FieldKind::TextList: return "textList";
    case FieldKind::IntegerMap: return "integerMap";
    case FieldKind::Record: return "record";
    case FieldKind::OptionalRecord: return "optionalRecord";
    case FieldKind::RecordList: return "recordList";
  }
  return "text";
}

// A fixed list of texts a field may hold, under the page's name for one of them
// ("PaymentMethod"). The list is the one the field's validation checks against.
struct ValueList {
  std::string_view name;
  std::span<const std::string_view> values;

  // Whether `text` is one of the values, exactly (no folding of case or space).
  constexpr bool holds(std::string_view text) const {
    for (std::string_view v : values)
      if (v == text) return true;
    return false;
  }
};

struct FieldDescription {
  std::string_view key;
  FieldKind kind = FieldKind::Text;
  // An input's field the page may leave out (an optional one, or one with a default).
  bool may_be_left_out = false;
  // A typed password or recovery key: read from the page, never written back.
  bool secret = false;
  // The only texts the field may hold (none: any text).
  const ValueList* values = nullptr;
  // The nested record's name, for a record or a list of records.
  std::string_view record = {};
};

// One variant of a tagged record: the text under the record's tag key that
// names it, and the fields that variant reads beside the tag.
struct VariantDescription {
  std::string_view tag_value;
  std::vector<FieldDescription> fields;
};

struct RecordDescription {
  std::string_view name;
  std::vector<FieldDescription> fields;
  // A tagged record (a deletion's target, a restore's credential) is one of
  // several records told apart by the text under `tag`; its fields are then
  // its variants' own, and `fields` is empty.
  std::string_view tag = {};
  std::vector<VariantDescription> variants = {};
};

// One part of an answer made of described records (a decision's two hearings,
// Today's four lists): its key, whether it is a record, an optional record or
// a list of them, and that record's name. Its writer takes the keys from the
// same table, so the description and the text cannot name different keys.
struct AnswerPart {
  std::string_view key;
  FieldKind kind;
  std::string_view record;
};

inline RecordDescription describe_parts(std::string_view name, std::span<const AnswerPart> parts) {
  RecordDescription d{name, {}};
  for (const auto& p : parts) d.fields.push_back(FieldDescription{p.key, p.kind, false, false, nullptr, p.record});
  return d;
}

}  // namespace tavrilo
