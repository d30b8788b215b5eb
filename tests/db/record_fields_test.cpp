// A record's count field (never negative, written unsigned): from its struct the
// whole unsigned range is written as the number it is; from a statement's column
// a negative or non-integer value is the conversion failure, never a wrapped count.
// Records nested in a record are written in their place from the struct. A
// setting's small unsigned numbers and a count per name are written from it too.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/record_fields.h"
#include "db_test_support.h"
#include "support/harness.h"

namespace tavrilo {
namespace {

struct Tally {
  std::string name;
  std::uint64_t files = 0;
};

constexpr RecordField<Tally> kTallyFields[] = {
    {"name", 0, &Tally::name},
    {"files", 1, &Tally::files},
};

// A row of a name and `columns` (SQL values), and the record's text written
// from it, or nullptr where the values are the conversion failure.
struct ColumnCase {
  const char* columns;
  const char* written;
};

// Each case's row is written straight from the statement and read into the
// struct alike: both give the same text, written again from the struct read,
// or both refuse the values as the conversion failure.
template <class R>
void expect_columns(db::Connection& conn, RecordFields<R> fields, std::span<const ColumnCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    auto st = conn.prepare(std::string("SELECT 'a', ") + c.columns);
    ASSERT_TRUE(st.ok());
    ASSERT_TRUE(st->step().value());
    JsonText out;
    Status written = rows::write_row<R>(out, *st, fields);
    R read;
    Status into = rows::read_record<R>(*st, fields, read);
    if (c.written == nullptr) {
      EXPECT_EQ(testing::code_of(written), "OPERATION_FAILED");
      EXPECT_EQ(testing::code_of(into), "OPERATION_FAILED");
    } else {
      ASSERT_TRUE(written.ok() && into.ok());
      EXPECT_EQ(out.take(), c.written);
      JsonText again;
      write_record<R>(again, fields, read);
      EXPECT_EQ(again.take(), c.written);
    }
  }
}

TEST(RecordCountField, IsWrittenUnsignedFromTheStruct) {
  const std::uint64_t past_signed = std::uint64_t{std::numeric_limits<std::int64_t>::max()} + 1;
  for (std::uint64_t files : {std::uint64_t{0}, std::uint64_t{7}, past_signed,
                              std::numeric_limits<std::uint64_t>::max()}) {
    JsonText out;
    write_record<Tally>(out, kTallyFields, Tally{"a", files});
    EXPECT_EQ(out.take(), R"({"name":"a","files":)" + std::to_string(files) + "}");
  }
  const RecordDescription d = describe_answer<Tally>("Tally", kTallyFields);
  ASSERT_EQ(d.fields.size(), 2u);
  EXPECT_EQ(d.fields[1].kind, FieldKind::Integer);
}

TEST(RecordCountField, IsReadFromAColumnOnlyWhenNotNegative) {
  testing::TempDir dir;
  const DataKey key = DataKey::random();
  db::Connection conn = testing::make_vault(dir.path() / "v.sqlite", key);
  const ColumnCase cases[] = {
      {"0", R"({"name":"a","files":0})"},
      {"9223372036854775807", R"({"name":"a","files":9223372036854775807})"},
      {"-1", nullptr},
      {"'3'", nullptr},
      {"NULL", nullptr},
      {"1.5", nullptr},
  };
  expect_columns<Tally>(conn, kTallyFields, cases);
}

// The plain kinds, a text and an integer each required or nullable: a column
// of another storage class, or NULL where the field is required, is the
// conversion failure both ways, and a NULL where it may be is null.
struct ColumnKinds {
  std::string name;
  std::string text;
  std::optional<std::string> note;
  std::int64_t number = 0;
  std::optional<std::int64_t> rank;
};

constexpr RecordField<ColumnKinds> kColumnKindsFields[] = {
    {"name", 0, &ColumnKinds::name},
    {"text", 1, &ColumnKinds::text},
    {"note", 2, &ColumnKinds::note},
    {"number", 3, &ColumnKinds::number},
    {"rank", 4, &ColumnKinds::rank},
};

TEST(RecordPlainFields, AreReadAndWrittenFromAColumnOnlyOfTheirStorageClass) {
  testing::TempDir dir;
  const DataKey key = DataKey::random();
  db::Connection conn = testing::make_vault(dir.path() / "v.sqlite", key);
  const ColumnCase cases[] = {
      {"'t', 'n', 5, 6", R"({"name":"a","text":"t","note":"n","number":5,"rank":6})"},
      {"'t', NULL, -5, NULL", R"({"name":"a","text":"t","note":null,"number":-5,"rank":null})"},
      {"NULL, 'n', 5, 6", nullptr},
      {"'t', 'n', NULL, 6", nullptr},
      {"5, 'n', 5, 6", nullptr},
      {"'t', 7, 5, 6", nullptr},
      {"'t', X'6E', 5, 6", nullptr},
      {"'t', 'n', '5', 6", nullptr},
      {"'t', 'n', 5, '6'", nullptr},
      {"'t', 'n', 1.5, 6", nullptr},
      {"'t', 'n', 5, 1.5", nullptr},
  };
  expect_columns<ColumnKinds>(conn, kColumnKindsFields, cases);
}

// Records nested in a record: one, an optional one and a list of them, each
// written where its field stands among the plain ones, by its own description.
struct Tag {
  std::string label;
  std::optional<std::int64_t> rank;
};
struct Shelf {
  std::string name;
  Tag main;
  std::optional<Tag> spare;
  std::vector<Tag> tags;
  std::vector<std::string> notes;
  bool open = false;
};

constexpr RecordField<Tag> kTagFields[] = {
    {"label", 0, &Tag::label},
    {"rank", 1, &Tag::rank},
};
constexpr RecordField<Shelf> kShelfFields[] = {
    {"name", 0, &Shelf::name},
    {"main", -1, nested<&Shelf::main, kTagFields>("Tag")},
    {"spare", -1, nested<&Shelf::spare, kTagFields>("Tag")},
    {"tags", -1, nested<&Shelf::tags, kTagFields>("Tag")},
    {"notes", -1, &Shelf::notes},
    {"open", 1, &Shelf::open},
};

TEST(RecordNestedFields, AreWrittenInTheirPlaceFromTheStruct) {
  struct Case {
    const char* what;
    Shelf shelf;
    const char* written;
  };
  const Case cases[] = {
      {"nothing optional, empty lists",
       {"a", {"m", std::nullopt}, std::nullopt, {}, {}, false},
       R"({"name":"a","main":{"label":"m","rank":null},"spare":null,"tags":[],"notes":[],"open":false})"},
      {"every part filled, texts escaped",
       {"\"ب\"", {"m", 1}, Tag{"s\n", -2}, {{"x", 3}, {"y", std::nullopt}}, {"n"}, true},
       R"({"name":"\"ب\"","main":{"label":"m","rank":1},"spare":{"label":"s\n","rank":-2},)"
       R"("tags":[{"label":"x","rank":3},{"label":"y","rank":null}],"notes":["n"],"open":true})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JsonText out;
    write_record<Shelf>(out, kShelfFields, c.shelf);
    EXPECT_EQ(out.take(), c.written);
  }
}

TEST(RecordNestedFields, AreDescribedByKindAndRecordName) {
  const RecordDescription d = describe_answer<Shelf>("Shelf", kShelfFields);
  struct Want {
    std::string_view key;
    FieldKind kind;
    std::string_view record;
  };
  const Want want[] = {
      {"name", FieldKind::Text, ""},           {"main", FieldKind::Record, "Tag"},
      {"spare", FieldKind::OptionalRecord, "Tag"}, {"tags", FieldKind::RecordList, "Tag"},
      {"notes", FieldKind::TextList, ""},      {"open", FieldKind::Boolean, ""},
  };
  ASSERT_EQ(d.fields.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(want[i].key);
    EXPECT_EQ(d.fields[i].key, want[i].key);
    EXPECT_EQ(d.fields[i].kind, want[i].kind);
    EXPECT_EQ(d.fields[i].record, want[i].record);
  }
}

// A nested record is no column of a row: a row read into the struct leaves it
// as it was (its repository fills it), and a row is never written straight
// from the statement with it (the failure, not a record without it).
TEST(RecordNestedFields, AreNotReadOrWrittenFromARow) {
  testing::TempDir dir;
  const DataKey key = DataKey::random();
  db::Connection conn = testing::make_vault(dir.path() / "v.sqlite", key);
  auto st = conn.prepare("SELECT 'a', 1");
  ASSERT_TRUE(st.ok());
  ASSERT_TRUE(st->step().value());
  constexpr RecordField<Shelf> kRowFields[] = {
      {"name", 0, &Shelf::name},
      {"main", -1, nested<&Shelf::main, kTagFields>("Tag")},
      {"open", 1, &Shelf::open},
  };
  Shelf shelf{"", {"kept", 4}, std::nullopt, {}, {}, false};
  ASSERT_TRUE(rows::read_record<Shelf>(*st, kRowFields, shelf).ok());
  EXPECT_EQ(shelf.name, "a");
  EXPECT_EQ(shelf.main.label, "kept");
  EXPECT_TRUE(shelf.open);
  JsonText out;
  EXPECT_EQ(testing::code_of(rows::write_row<Shelf>(out, *st, kRowFields)), "OPERATION_FAILED");
}

// A plain field with no column (a list its repository reads from another
// statement, a value the struct holds itself) is no column of the row either:
// a row read leaves it as it was, and a row is never written straight from the
// statement with it (the failure, not a null or an empty list in its place).
struct Folder {
  std::string name;
  std::vector<std::string> ids;
  std::optional<std::string> label;
};

TEST(RecordFieldsWithoutAColumn, AreNotReadOrWrittenFromARow) {
  testing::TempDir dir;
  const DataKey key = DataKey::random();
  db::Connection conn = testing::make_vault(dir.path() / "v.sqlite", key);
  auto st = conn.prepare("SELECT 'a', '[\"x\"]', 'b'");
  ASSERT_TRUE(st.ok());
  ASSERT_TRUE(st->step().value());
  constexpr RecordField<Folder> kListFields[] = {
      {"name", 0, &Folder::name},
      {"ids", -1, &Folder::ids},
  };
  constexpr RecordField<Folder> kLabelFields[] = {
      {"name", 0, &Folder::name},
      {"label", -1, &Folder::label},
  };
  Folder folder{"", {"kept"}, "kept"};
  ASSERT_TRUE(rows::read_record<Folder>(*st, kListFields, folder).ok());
  ASSERT_TRUE(rows::read_record<Folder>(*st, kLabelFields, folder).ok());
  EXPECT_EQ(folder.name, "a");
  EXPECT_EQ(folder.ids, std::vector<std::string>{"kept"});
  EXPECT_EQ(folder.label, "kept");
  for (RecordFields<Folder> fields : {RecordFields<Folder>(kListFields), RecordFields<Folder>(kLabelFields)}) {
    JsonText out;
    EXPECT_EQ(testing::code_of(rows::write_row<Folder>(out, *st, fields)), "OPERATION_FAILED");
  }
}

// A setting's small unsigned numbers (8 and 32 bits) are integers to the page:
// from the struct their whole range is written as the number it is; from a
// column a value outside the member's range, negative or not an integer, is the
// conversion failure, never a number cut to fit.
struct Dial {
  std::string name;
  std::uint8_t day = 0;
  std::uint32_t minutes = 0;
};

constexpr RecordField<Dial> kDialFields[] = {
    {"name", 0, &Dial::name},
    {"day", 1, &Dial::day},
    {"minutes", 2, &Dial::minutes},
};

TEST(RecordSmallUnsignedFields, AreWrittenFromTheStructAndDescribedAsIntegers) {
  const Dial dials[] = {{"a", 0, 0}, {"a", 6, 15}, {"a", 255, 4294967295u}};
  for (const Dial& dial : dials) {
    JsonText out;
    write_record<Dial>(out, kDialFields, dial);
    EXPECT_EQ(out.take(), R"({"name":"a","day":)" + std::to_string(dial.day) + R"(,"minutes":)" + std::to_string(dial.minutes) +
                              "}");
  }
  const RecordDescription d = describe_answer<Dial>("Dial", kDialFields);
  ASSERT_EQ(d.fields.size(), 3u);
  EXPECT_EQ(d.fields[1].kind, FieldKind::Integer);
  EXPECT_EQ(d.fields[2].kind, FieldKind::Integer);
}

TEST(RecordSmallUnsignedFields, AreReadFromAColumnOnlyWithinTheirRange) {
  testing::TempDir dir;
  const DataKey key = DataKey::random();
  db::Connection conn = testing::make_vault(dir.path() / "v.sqlite", key);
  const ColumnCase cases[] = {
      {"0, 0", R"({"name":"a","day":0,"minutes":0})"},
      {"255, 4294967295", R"({"name":"a","day":255,"minutes":4294967295})"},
      {"256, 1", nullptr},
      {"1, 4294967296", nullptr},
      {"-1, 1", nullptr},
      {"1, -1", nullptr},
      {"'6', 1", nullptr},
      {"1, NULL", nullptr},
      {"1.5, 1", nullptr},
  };
  expect_columns<Dial>(conn, kDialFields, cases);
}

// An integer under each of names the record holds (a count per table): an
// object in the names' order, empty when there are none, described as such; it
// is no column of a row, so a row read leaves it as it was and a row written
// straight from the statement with it is the failure.
struct Sweep {
  std::string token;
  std::map<std::string, std::int64_t> counts;
  bool done = false;
};

constexpr RecordField<Sweep> kSweepFields[] = {
    {"token", 0, &Sweep::token},
    {"counts", -1, &Sweep::counts},
    {"done", 1, &Sweep::done},
};

TEST(RecordIntegerMapFields, AreWrittenInTheNamesOrderFromTheStruct) {
  struct Case {
    std::map<std::string, std::int64_t> counts;
    const char* written;
  };
  const Case cases[] = {
      {{}, R"({"token":"t","counts":{},"done":true})"},
      {{{"tasks", 2}, {"cases", 1}, {"case_clients", 0}},
       R"({"token":"t","counts":{"case_clients":0,"cases":1,"tasks":2},"done":true})"},
      {{{"z", std::numeric_limits<std::int64_t>::min()}, {"a", std::numeric_limits<std::int64_t>::max()}},
       R"({"token":"t","counts":{"a":9223372036854775807,"z":-9223372036854775808},"done":true})"},
  };
  for (const auto& c : cases) {
    JsonText out;
    write_record<Sweep>(out, kSweepFields, Sweep{"t", c.counts, true});
    EXPECT_EQ(out.take(), c.written);
  }
  const RecordDescription d = describe_answer<Sweep>("Sweep", kSweepFields);
  ASSERT_EQ(d.fields.size(), 3u);
  EXPECT_EQ(d.fields[1].kind, FieldKind::IntegerMap);
  EXPECT_EQ(field_kind_name(d.fields[1].kind), "integerMap");
}

TEST(RecordIntegerMapFields, AreNotReadOrWrittenFromARow) {
  testing::TempDir dir;
  const DataKey key = DataKey::random();
  db::Connection conn = testing::make_vault(dir.path() / "v.sqlite", key);
  auto st = conn.prepare("SELECT 'a', 1");
  ASSERT_TRUE(st.ok());
  ASSERT_TRUE(st->step().value());
  Sweep sweep{"", {{"kept", 4}}, false};
  ASSERT_TRUE(rows::read_record<Sweep>(*st, kSweepFields, sweep).ok());
  EXPECT_EQ(sweep.token, "a");
  EXPECT_EQ(sweep.counts, (std::map<std::string, std::int64_t>{{"kept", 4}}));
  EXPECT_TRUE(sweep.done);
  JsonText out;
  EXPECT_EQ(testing::code_of(rows::write_row<Sweep>(out, *st, kSweepFields)), "OPERATION_FAILED");
}

}  // namespace
}  // namespace tavrilo
