/*
 * Checks the error table and the answers built from it. The first tests walk the kinds from 0 to
 * kErrorKindCount and compare their codes with the page's TypeScript list and both locale files,
 * read from the source tree, so a new code has to be added in all of these places together. The
 * others pin the JSON body sent to the page, the display text, and the mapping from SQLite
 * failures to codes. The command-failed hook is shared state: the test that sets it clears it
 * again before its log goes out of scope.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace tavrilo {
namespace {

// Every kind has its code and its text; a code names one kind, except that the
// failures the user can do nothing about (the operation's own, and those of the
// disk, the database, JSON and ZIP) all answer OPERATION_FAILED with one text.
TEST(ErrorModel, EachCodeNamesOneKindButTheOperationFailures) {
  std::map<std::string_view, std::vector<std::string_view>> kinds_of;
  for (std::size_t i = 0; i < kErrorKindCount; ++i) {
    const auto& info = error_info(static_cast<ErrorKind>(i));
    EXPECT_FALSE(info.code.empty());
    EXPECT_FALSE(info.message.empty());
    kinds_of[info.code].push_back(info.variant);
    if (info.code == "OPERATION_FAILED") {
      EXPECT_EQ(info.message, "تعذر إتمام العملية بأمان.");
    }
  }
  for (const auto& [code, kinds] : kinds_of) {
    if (code == "OPERATION_FAILED") {
      // Kinds are collected in the order of their enum values, so this list depends on that order
      // as well as on its members.
      EXPECT_EQ(kinds, (std::vector<std::string_view>{"Operation", "Io", "Sql", "Json", "Zip"}));
    } else {
      EXPECT_EQ(kinds.size(), 1u) << code << " names more than one kind";
    }
  }
  EXPECT_EQ(error_info(ErrorKind::DeletionNotArchived).code, "DELETION_NOT_ARCHIVED");
  EXPECT_EQ(error_info(ErrorKind::Zip).variant, "Zip");
}

// The page recognises a failure only by a code in its own list, and shows the
// text of its locale tables: all three must hold exactly the codes of this table.
TEST(ErrorModel, PageCodesAndBothLocaleTablesMatchTheTable) {
  std::set<std::string> codes;
  // The set folds the kinds that share OPERATION_FAILED into one entry, as the page and the locale
  // tables list that code once.
  for (std::size_t i = 0; i < kErrorKindCount; ++i) codes.emplace(error_info(static_cast<ErrorKind>(i)).code);

  const std::string errors_ts = testing::slurp(testing::source_file("ui/src/lib/commands/errors.ts"));
  ASSERT_FALSE(errors_ts.empty());
  // The TypeScript is searched as text, not parsed: the list must keep its name and its closing
  // "]);" for the codes to be found.
  const auto page_list = testing::quoted_texts_between(errors_ts, "KNOWN_ERROR_CODES", "]);");
  const std::set<std::string> page(page_list.begin(), page_list.end());
  // The set would hide a repeated code, so its size is compared with that of the raw list.
  EXPECT_EQ(page.size(), page_list.size()) << "a code is listed twice in errors.ts";
  EXPECT_EQ(page, codes);

  for (const char* locale : {"ui/src/locales/ar.json", "ui/src/locales/en.json"}) {
    const ojson table = ojson::parse(testing::slurp(testing::source_file(locale)));
    std::set<std::string> texts;
    for (const auto& [code, text] : table.at("errors").items()) {
      EXPECT_TRUE(text.is_string() && !text.get<std::string>().empty()) << locale << " " << code;
      texts.insert(code);
    }
    EXPECT_EQ(texts, codes) << locale;
  }
}

TEST(ErrorModel, ErrorBodyHasExactlyFourKeysInOrder) {
  std::vector<std::string> logged;
  set_command_failed_hook([&](std::string_view code) { logged.emplace_back(code); });
  ojson body = app_error_to_invoke_error(ErrorKind::CaseNumberTaken);
  // Comparing the dumped text fixes the order of the keys too, and shows that unused fields are
  // sent as null rather than left out.
  EXPECT_EQ(body.dump(),
            R"({"code":"CASE_NUMBER_TAKEN","message":"رقم القضية مستخدم بالفعل.","details":null,"diagnostic":null})");
  // Wrapped failures never show the page what failed.
  EXPECT_EQ(app_error_to_invoke_error(AppError::io("disk full")).dump(),
            app_error_to_invoke_error(map_sqlite_error(1, "no such table: x")).dump());
  ojson candidates = ojson::array({{{"id", "a"}, {"fullName", "x"}, {"primaryPhone", nullptr}}});
  EXPECT_EQ(app_error_to_invoke_error(AppError::probable_duplicate(candidates))["details"], candidates);
  // An empty candidate list stays an empty array; it does not turn into null.
  EXPECT_EQ(app_error_to_invoke_error(AppError::probable_duplicate(ojson::array()))["details"], ojson::array());
  // The hook holds a reference to the local log, so it must be removed before the test returns.
  // Each of the five bodies built above logged its code once; the two compared with each other log
  // the same code, so their evaluation order does not matter.
  set_command_failed_hook(nullptr);
  EXPECT_EQ(logged, (std::vector<std::string>{"CASE_NUMBER_TAKEN", "OPERATION_FAILED", "OPERATION_FAILED",
                                             "CLIENT_PROBABLE_DUPLICATE", "CLIENT_PROBABLE_DUPLICATE"}));
}

TEST(ErrorModel, DisplayTextIsEnglishOrTheWrappedText) {
  // The display text is separate from the Arabic message for the page, and for a wrapped failure
  // it carries the detail that the page's body withholds.
  EXPECT_EQ(AppError(ErrorKind::OperationBusy).display(), "Operation in progress");
  EXPECT_EQ(AppError::io("app data path unavailable").display(), "app data path unavailable");
}

// The numbers are SQLite's extended codes, with the base code 19 (constraint) in the low byte:
// 2067 = 19 + 8 * 256 is a unique constraint, 1555 a primary key and 1811 a trigger. The bare 19
// does not say which constraint failed, so it stays a general failure.
TEST(ErrorModel, SqliteMapping) {
  // The message must match in full: a second column or a trailing space gives OPERATION_FAILED.
  // With has_message false the text is ignored, even one that would match.
  struct Case {
    int code;
    std::string message;
    bool has_message;
    std::string expected;
  } cases[] = {
      {2067, "UNIQUE constraint failed: cases.internal_number", true, "CASE_NUMBER_TAKEN"},
      {2067, "UNIQUE constraint failed: clients.internal_number", true, "CLIENT_NUMBER_TAKEN"},
      {2067, "UNIQUE constraint failed: powers_of_attorney.internal_sequence", true,
       "POWER_OF_ATTORNEY_NUMBER_TAKEN"},
      {2067, "UNIQUE constraint failed: cases.internal_number, cases.id", true, "OPERATION_FAILED"},
      {2067, "UNIQUE constraint failed: cases.internal_number ", true, "OPERATION_FAILED"},
      {2067, "UNIQUE constraint failed: clients.national_id", true, "OPERATION_FAILED"},
      {1555, "UNIQUE constraint failed: cases.internal_number", true, "OPERATION_FAILED"},
      {1811, "LINK_CASE_OR_CLIENT", true, "LINK_CASE_OR_CLIENT"},
      {1811, "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY", true, "CLIENT_ALREADY_HAS_POWER_OF_ATTORNEY"},
      {1811, "CASE_MUST_HAVE_CLIENT", true, "OPERATION_FAILED"},
      {1811, "LINK_CASE_OR_CLIENT", false, "OPERATION_FAILED"},
      {19, "LINK_CASE_OR_CLIENT", true, "OPERATION_FAILED"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(map_sqlite_error(c.code, c.message, c.has_message).code(), c.expected) << c.code << " " << c.message;
  }
}

}  // namespace
}  // namespace tavrilo
