// A record's count field (never negative, written unsigned): from its struct the
// whole unsigned range is written as the number it is; from a statement's column
// a negative or non-integer value is the conversion failure, never a wrapped count.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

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
  struct Case {
    const char* column;
    const char* written;  // nullptr: the conversion failure
  };
  const Case cases[] = {
      {"0", R"({"name":"a","files":0})"},
      {"9223372036854775807", R"({"name":"a","files":9223372036854775807})"},
      {"-1", nullptr},
      {"'3'", nullptr},
      {"NULL", nullptr},
      {"1.5", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    auto st = conn.prepare(std::string("SELECT 'a', ") + c.column);
    ASSERT_TRUE(st.ok());
    ASSERT_TRUE(st->step().value());
    JsonText out;
    Status written = rows::write_row<Tally>(out, *st, kTallyFields);
    Tally read;
    Status into = rows::read_record<Tally>(*st, kTallyFields, read);
    if (c.written == nullptr) {
      EXPECT_EQ(testing::code_of(written), "OPERATION_FAILED");
      EXPECT_EQ(testing::code_of(into), "OPERATION_FAILED");
    } else {
      ASSERT_TRUE(written.ok() && into.ok());
      EXPECT_EQ(out.take(), c.written);
      JsonText again;
      write_record<Tally>(again, kTallyFields, read);
      EXPECT_EQ(again.take(), c.written);
    }
  }
}

}  // namespace
}  // namespace tavrilo
