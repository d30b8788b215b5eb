// The finance commands as the page calls them: their checks in order (what
// needs no vault first, so a bad form is answered even while locked), the money
// of an archived case frozen, the lists and their filters, and the summaries.
#include <gtest/gtest.h>

#include <functional>

#include "commands/finances/finance_rows.h"
#include "repositories/expense_repository.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

using testing::attach_to_expense;
using testing::expense;
using testing::fee;
using testing::field_of;
using testing::Harness;
using testing::outcome;
using testing::payment;
using testing::RecordRows;
using testing::rejection_text;
using testing::result_of;
using testing::with_fields;

// This is 2^53 - 1, the top of the range in which a double holds each integer exactly. One more
// still fits std::int64_t, so kMaxSafe + 1 below is an ordinary refused amount and not an overflow
// in the test itself.
constexpr std::int64_t kMaxSafe = 9'007'199'254'740'991;

// One table drives three save commands and the payment list, so a rule for amounts or dates that
// is changed in just one of them shows up here. The accepted amounts run from 1 to kMaxSafe, both
// ends included.
TEST(FinanceInput, AmountsAndDatesOfEveryWrite) {
  Harness h;
  RecordRows rows(h);
  const std::string client = rows.add_client();
  const std::string case_id = rows.add_case({client});
  // The amount is held as JSON so that the failure messages can print it straight from the row;
  // the loop reads it back as a 64-bit integer before building the inputs.
  struct Case {
    ojson amount;
    const char* date;
    const char* expected;
  };
  // A refused row has one fault only: bad amounts come with the good date 2026-03-10, bad dates
  // with the good amount 1. The expected value for payment_list further down depends on that
  // split. 2024-02-29 passes as a leap day while 2023-02-29 does not, and year 0000 is accepted.
  const std::vector<Case> cases = {
      {1, "2024-02-29", "ok"},
      {kMaxSafe, "0000-01-01", "ok"},
      {0, "2026-03-10", "VALIDATION_FAILED"},
      {-5, "2026-03-10", "VALIDATION_FAILED"},
      // Beyond what the page reads back exactly: refused before it is stored.
      {kMaxSafe + 1, "2026-03-10", "VALIDATION_FAILED"},
      {INT64_MAX, "2026-03-10", "VALIDATION_FAILED"},
      {1, "2023-02-29", "VALIDATION_FAILED"},
      {1, "2024-04-31", "VALIDATION_FAILED"},
      {1, "2024-13-01", "VALIDATION_FAILED"},
      {1, "2024/01/01", "VALIDATION_FAILED"},
      {1, "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-\xd9\xa0\xd9\xa2-\xd9\xa2\xd9\xa9", "VALIDATION_FAILED"},  // Arabic-Indic
      {1, " 2024-02-29", "VALIDATION_FAILED"},
      {1, "", "VALIDATION_FAILED"},
  };
  for (const auto& c : cases) {
    const std::int64_t amount = c.amount.get<std::int64_t>();
    EXPECT_EQ(outcome(h.call("payment_save", {{"input", payment(case_id, client, amount, c.date)}})), c.expected)
        << "payment " << c.amount << " " << c.date;
    EXPECT_EQ(outcome(h.call("expense_save", {{"input", expense(amount, {{"caseId", case_id}}, c.date)}})),
              c.expected)
        << "expense " << c.amount << " " << c.date;
    // The same case is used for each row, so the second accepted row replaces the agreement of the
    // first and is not refused as a duplicate.
    EXPECT_EQ(outcome(h.call("fee_agreement_save", {{"input", fee(case_id, amount, {{"agreementDate", c.date}})}})),
              c.expected)
        << "fee " << c.amount << " " << c.date;
    // The list receives the date but no amount, so a row that fails for its amount must list fine
    // here. For 0 with 2026-03-10 the condition holds through amount <= 0 and "ok" is expected;
    // for 1 with 2023-02-29 no part of it holds and the row's own code is expected. A new row with
    // both faults would break this.
    EXPECT_EQ(outcome(h.call("payment_list", {{"input", {{"fromDate", c.date}}}})),
              std::string(c.expected) == "ok" || amount <= 0 || amount > kMaxSafe ? "ok" : c.expected)
        << "list from " << c.date;
  }
  // Only the first two rows of the table may have reached storage; a third payment would mean that
  // a refused one was written anyway.
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM payments"), 2);
  // The largest accepted amount comes back from the table digit for digit, so nothing on the way
  // in rounded it.
  EXPECT_EQ(rows.count("SELECT MAX(amount_minor) FROM payments"), kMaxSafe);
}

// Locks the vault and then tells two kinds of answer apart: VALIDATION_FAILED or
// LINK_CASE_OR_CLIENT for what the input alone can decide, APP_LOCKED for input that would need
// stored rows.
TEST(FinanceInput, ChecksThatNeedNoVaultComeBeforeTheLock) {
  Harness h;
  RecordRows rows(h);
  // The client and case are created before the lock and really exist, so a refusal in the table
  // can't be blamed on unknown ids.
  const std::string client = rows.add_client();
  const std::string case_id = rows.add_case({client});
  ASSERT_TRUE(h.call("app_lock").ok);
  struct Case {
    const char* cmd;
    ojson args;
    const char* expected;
  };
  // Payment methods are matched exactly: lower case, a leading space and the empty string are each
  // refused. The payment with unknown ids answers APP_LOCKED, since looking up a case or client
  // needs the vault. Two empty link ids count as two given links, not as none, and so give
  // LINK_CASE_OR_CLIENT.
  const std::vector<Case> cases = {
      {"payment_save", {{"input", payment(case_id, client, 0)}}, "VALIDATION_FAILED"},
      {"payment_save", {{"input", payment(case_id, client, 1, "2024-02-30")}}, "VALIDATION_FAILED"},
      {"payment_save", {{"input", payment(case_id, client, 1, "2024-02-29", {{"paymentMethod", "cash"}})}},
       "VALIDATION_FAILED"},
      {"payment_save", {{"input", payment(case_id, client, 1, "2024-02-29", {{"paymentMethod", " CASH"}})}},
       "VALIDATION_FAILED"},
      {"payment_save", {{"input", payment(case_id, client, 1, "2024-02-29", {{"paymentMethod", ""}})}},
       "VALIDATION_FAILED"},
      {"payment_save", {{"input", payment("no-case", "no-client")}}, "APP_LOCKED"},
      {"expense_save", {{"input", expense(0)}}, "VALIDATION_FAILED"},
      {"expense_save", {{"input", with_fields(expense(), {{"expenseType", "court_fee"}})}}, "VALIDATION_FAILED"},
      // Validation, then the two links, then the lock.
      {"expense_save", {{"input", expense(0, {{"caseId", case_id}, {"clientId", client}})}}, "VALIDATION_FAILED"},
      {"expense_save", {{"input", expense(5, {{"caseId", case_id}, {"clientId", client}})}}, "LINK_CASE_OR_CLIENT"},
      {"expense_save", {{"input", expense(5, {{"caseId", ""}, {"clientId", ""}})}}, "LINK_CASE_OR_CLIENT"},
      {"expense_save", {{"input", expense(5, {{"clientId", client}})}}, "APP_LOCKED"},
      {"fee_agreement_save", {{"input", fee(case_id, 0)}}, "VALIDATION_FAILED"},
      {"fee_agreement_save", {{"input", fee(case_id, 800, {{"agreementDate", ""}})}}, "VALIDATION_FAILED"},
      {"fee_agreement_save", {{"input", fee(case_id, 800)}}, "APP_LOCKED"},
      {"payment_list", {{"input", {{"toDate", "2024-02-30"}}}}, "VALIDATION_FAILED"},
      {"expense_list", {{"input", {{"fromDate", ""}}}}, "VALIDATION_FAILED"},
      {"payment_list", {{"input", ojson::object()}}, "APP_LOCKED"},
      {"expense_list", {{"input", ojson::object()}}, "APP_LOCKED"},
      {"payment_delete", {{"id", "x"}}, "APP_LOCKED"},
      {"expense_delete", {{"id", "x"}}, "APP_LOCKED"},
      {"finance_case_summary", {{"id", case_id}}, "APP_LOCKED"},
      {"finance_client_summary", {{"id", client}}, "APP_LOCKED"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(h.call(c.cmd, c.args)), c.expected) << c.cmd << " " << c.args.dump();

  // The gate comes before everything: while another command holds it, all nine answer busy.
  ASSERT_TRUE(h.call("app_unlock", {{"password", testing::kPassword}}).ok);
  // The guard lives to the end of the test, so each call in the loop below meets a held gate. The
  // vault is open again by now, which rules out the lock as the cause of the answers.
  auto guard = h.state().begin_operation();
  ASSERT_TRUE(guard.ok());
  // The same rows are replayed, including those with a bad amount or date. They must now answer
  // busy too, which puts the gate ahead of validation as well as ahead of the lock.
  for (const auto& c : cases) EXPECT_EQ(outcome(h.call(c.cmd, c.args)), "OPERATION_BUSY") << c.cmd;
}

// Malformed arguments are refused with a text and not with an error code, and the whole text is
// compared. Rewording a message, renaming an input struct or adding a field to one can therefore
// fail this test.
TEST(FinanceInput, ArgumentsAreReadByThePagesRules) {
  Harness h;
  RecordRows rows(h);
  const std::string client = rows.add_client();
  const std::string case_id = rows.add_case({client});
  struct Case {
    const char* cmd;
    ojson args;
    const char* text;
  };
  // Unknown members are ignored, so "case_id" doesn't stand in for "caseId" and the latter is
  // reported missing. Numbers aren't converted: 12.5 is not rounded and "1500" is not parsed. A
  // null is refused for paymentDate, a required field, while the array calls further down pass
  // nulls for optional ones.
  const std::vector<Case> cases = {
      {"payment_save", {{"input", {{"amountMinor", 1}, {"payerClientId", client}}}},
       "invalid args `input` for command `payment_save`: missing field `caseId`"},
      {"payment_save", {{"input", with_fields(payment(case_id, client), {{"paymentDate", nullptr}})}},
       "invalid args `input` for command `payment_save`: invalid type: null, expected a string"},
      {"payment_save", {{"input", {{"case_id", case_id}, {"payerClientId", client}, {"amountMinor", 1},
                                   {"paymentDate", "2026-01-01"}}}},
       "invalid args `input` for command `payment_save`: missing field `caseId`"},
      {"payment_save", {{"input", payment(case_id, client, 1, "2026-01-01", {{"amountMinor", 12.5}})}},
       "invalid args `input` for command `payment_save`: invalid type: floating point `12.5`, expected i64"},
      {"payment_save", {{"input", payment(case_id, client, 1, "2026-01-01", {{"amountMinor", "1500"}})}},
       "invalid args `input` for command `payment_save`: invalid type: string \"1500\", expected i64"},
      {"payment_save", {{"input", payment(case_id, client, 1, "2026-01-01", {{"paymentMethod", 3}})}},
       "invalid args `input` for command `payment_save`: invalid type: integer `3`, expected a string"},
      // Bad members "amountMinor" and "caseId": the first in byte order is reported.
      {"payment_save", {{"input", {{"caseId", 1}, {"amountMinor", "x"}}}},
       "invalid args `input` for command `payment_save`: invalid type: string \"x\", expected i64"},
      {"payment_list", {{"input", ojson::array()}},
       "invalid args `input` for command `payment_list`: invalid length 0, expected struct PaymentListInput with 4 "
       "elements"},
      {"expense_list", {{"input", nullptr}},
       "invalid args `input` for command `expense_list`: invalid type: null, expected struct ExpenseListInput"},
      {"expense_list", ojson::object(), "invalid args `input` for command `expense_list`: command expense_list "
                                        "missing required key input"},
      {"expense_save", {{"input", ojson::array({nullptr, nullptr, nullptr, 1, "2026-01-01", "OTHER", nullptr, 1})}},
       "invalid args `input` for command `expense_save`: invalid length 8, expected fewer elements in array"},
      {"fee_agreement_save", {{"input", {{"amountMinor", 1}}}},
       "invalid args `input` for command `fee_agreement_save`: missing field `caseId`"},
      {"payment_delete", {{"id", 5}},
       "invalid args `id` for command `payment_delete`: invalid type: integer `5`, expected a string"},
      {"finance_client_summary", {{"input", client}},
       "invalid args `id` for command `finance_client_summary`: command finance_client_summary missing required "
       "key id"},
  };
  for (const auto& c : cases) EXPECT_EQ(rejection_text(h.call(c.cmd, c.args)), c.text) << c.args.dump();
  // The argument is read before the gate: the rejection, not busy, while another command holds it.
  {
    // The braces around this block end the guard's life before the calls that follow; without them
    // those calls would find the gate held.
    auto guard = h.state().begin_operation();
    ASSERT_TRUE(guard.ok());
    EXPECT_EQ(rejection_text(h.call(cases[0].cmd, cases[0].args)), cases[0].text);
  }
  // The array forms of every input, nulls for the absent fields.
  EXPECT_TRUE(h.call("payment_save", {{"input", ojson::array({nullptr, case_id, client, 5, "2026-01-01", nullptr,
                                                              nullptr})}})
                  .ok);
  // With neither a case nor a client given, this stores an expense of the office itself. Its seven
  // elements are the full length of the array form, one fewer than the row refused above.
  EXPECT_TRUE(
      h.call("expense_save", {{"input", ojson::array({nullptr, nullptr, nullptr, 5, "2026-01-01", "OTHER", nullptr})}})
          .ok);
  EXPECT_TRUE(h.call("fee_agreement_save", {{"input", ojson::array({case_id, 5, nullptr, nullptr})}}).ok);
  // Four nulls mean no filter. The single result is the payment saved in array form just before,
  // which also shows that the refused payments in the table stored nothing.
  EXPECT_EQ(h.call("payment_list", {{"input", ojson::array({nullptr, nullptr, nullptr, nullptr})}}).value.size(), 1u);
  // An unknown member such as "foo" is skipped and leaves the list unfiltered, so the one stored
  // expense is found.
  EXPECT_EQ(h.call("expense_list", {{"input", {{"foo", 1}}}}).value.size(), 1u);
  // An empty id is still a string, so it passes the reading of arguments and fails only at the
  // lookup, with the usual not-found code.
  EXPECT_EQ(outcome(h.call("payment_delete", {{"id", ""}})), "PAYMENT_NOT_FOUND");
  EXPECT_EQ(outcome(h.call("expense_delete", {{"id", ""}})), "EXPENSE_NOT_FOUND");
}

// Fixes the order of the checks against stored rows: the case, then the payer, then whether the
// payer belongs to the case. The page receives the first failure only.
TEST(Payments, LinksAreCheckedInOrderAndNothingIsWrittenOnARefusal) {
  Harness h;
  RecordRows rows(h);
  const std::string payer = rows.add_client();
  const std::string stranger = rows.add_client();
  const std::string case_id = rows.add_case({payer});
  struct Case {
    const char* what;
    ojson input;
    const char* expected;
  };
  // The first row has two faults and must answer for the case. An unknown payer is no party of the
  // case either, yet it gets CLIENT_NOT_FOUND, so existence is checked before membership. The last
  // row is valid but for a fresh id: saving with an id changes an existing payment and never
  // creates one under that id.
  const std::vector<Case> cases = {
      {"unknown case, unknown payer", payment("no-case", "no-client"), "CASE_NOT_FOUND"},
      {"unknown payer", payment(case_id, "no-client"), "CLIENT_NOT_FOUND"},
      {"payer not a party of the case", payment(case_id, stranger), "VALIDATION_FAILED"},
      {"unknown payment", payment(case_id, payer, 5, "2026-01-01", {{"id", new_uuid_v4()}}), "PAYMENT_NOT_FOUND"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(h.call("payment_save", {{"input", c.input}})), c.expected) << c.what;
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM payments"), 0);
}

// Follows payments through their whole life, with two cases that share client B so that filters by
// case and by payer give different results.
TEST(Payments, SavedChangedListedAndDeleted) {
  Harness h;
  RecordRows rows(h);
  const std::string a = rows.add_client("A");
  const std::string b = rows.add_client("B");
  const std::string case_ab = rows.add_case({a, b});
  const std::string case_b = rows.add_case({b});

  const ojson first = result_of(h, "payment_save", payment(case_ab, a, 1500, "2026-03-10"));
  // Optional fields left out of the input are present in the reply as null, which the key list
  // below relies on.
  EXPECT_EQ(first["paymentMethod"], nullptr);
  EXPECT_EQ(first["notes"], nullptr);
  // A new payment carries one and the same stamp for creation and update.
  EXPECT_EQ(first["createdAt"], first["updatedAt"]);
  // 36 characters is the length of a UUID in its usual text form with hyphens.
  EXPECT_EQ(first["id"].get<std::string>().size(), 36u);
  // The keys are gathered in the order the reply holds them, so this checks their order as well as
  // their names. A field added to the reply has to be added here at the same place.
  std::vector<std::string> keys;
  for (auto it = first.begin(); it != first.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "caseId", "payerClientId", "amountMinor", "paymentDate",
                                            "paymentMethod", "notes", "createdAt", "updatedAt"}));

  // Notes of a payment are trimmed, and what is blank after trimming is stored as null. The next
  // payment shows the other half, where " n " becomes "n".
  const ojson spaces = result_of(h, "payment_save", payment(case_ab, b, 200, "2026-03-12", {{"notes", "   "}}));
  EXPECT_EQ(spaces["notes"], nullptr);
  const ojson later = result_of(h, "payment_save",
                                payment(case_b, b, 300, "2026-03-12", {{"paymentMethod", "CHEQUE"}, {"notes", " n "}}));
  EXPECT_EQ(later["notes"], "n");
  // Counts the first payment and the blank one. It asks the table itself, because a reply showing
  // null would not prove that SQL NULL was stored instead of an empty string.
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM payments WHERE notes IS NULL"), 2);

  // Two payments of one date come by their creation time, the later first; the bounds are inclusive.
  rows.run("UPDATE payments SET created_at = '2026-01-01T00:00:05Z' WHERE id = ?1", later["id"].get<std::string>());
  // Both stamps are set by hand because two saves in quick succession may get the same time, which
  // would leave their order open.
  rows.run("UPDATE payments SET created_at = '2026-01-01T00:00:01Z' WHERE id = ?1", spaces["id"].get<std::string>());
  auto list = [&](const ojson& filter) { return h.call("payment_list", {{"input", filter}}).value; };
  // The payment date ranks first: the one of 2026-03-10 comes last whatever its creation time.
  // Only the two of 2026-03-12 are ordered by created_at, 00:00:05 ahead of 00:00:01.
  EXPECT_EQ(field_of(list(ojson::object()), "id"),
            (std::vector<std::string>{later["id"], spaces["id"], first["id"]}));
  EXPECT_EQ(list({{"fromDate", "2026-03-12"}, {"toDate", "2026-03-12"}}).size(), 2u);
  EXPECT_EQ(list({{"toDate", "2026-03-10"}}).size(), 1u);
  // A range whose start lies after its end is no error; it simply matches nothing.
  EXPECT_EQ(list({{"fromDate", "2026-05-01"}, {"toDate", "2026-04-01"}}).size(), 0u);
  EXPECT_EQ(list({{"payerClientId", b}}).size(), 2u);
  EXPECT_EQ(list({{"caseId", case_ab}}).size(), 2u);
  // Filters narrow each other. Case AB has two payments and payer B has two, but only the
  // blank-notes one meets both conditions.
  EXPECT_EQ(list({{"caseId", case_ab}, {"payerClientId", b}}).size(), 1u);
  // A filter by an unknown case gives an empty list, unlike a save, which answers CASE_NOT_FOUND.
  EXPECT_EQ(list({{"caseId", "unknown"}}).size(), 0u);

  // A change keeps the id and creation time and may move the payment to another case and payer.
  const ojson moved = result_of(
      h, "payment_save",
      payment(case_b, b, 1600, "2026-03-11", {{"id", first["id"]}, {"paymentMethod", "CASH"}, {"notes", "x"}}));
  EXPECT_EQ(moved["id"], first["id"]);
  EXPECT_EQ(moved["createdAt"], first["createdAt"]);
  // The moved payment now stands beside the one already on case B, so the change rewrote a row and
  // did not add a copy.
  EXPECT_EQ(list({{"caseId", case_b}}).size(), 2u);
  // The end date of 2026-03-11 leaves out the other payment of case B, dated a day later, so just
  // the moved one remains to compare.
  const ojson stored = list({{"caseId", case_b}, {"toDate", "2026-03-11"}});
  ASSERT_EQ(stored.size(), 1u);
  // The reply of a save must match what a later list reads in each field, so the page can show it
  // without loading the list again.
  EXPECT_EQ(stored[0], moved);

  EXPECT_EQ(outcome(h.call("payment_delete", {{"id", first["id"]}})), "ok");
  // Deleting twice is reported as an error and not passed over as already done.
  EXPECT_EQ(h.call("payment_delete", {{"id", first["id"]}}).value["code"], "PAYMENT_NOT_FOUND");
  EXPECT_EQ(list(ojson::object()).size(), 2u);
}

// An expense may belong to a case, to a client or to neither. The set-up has one case shared by A
// and B and one of B alone, so that the client filter has to follow the parties of a case.
TEST(Expenses, LinksTheTriggerTheClientFilterAndDocuments) {
  Harness h;
  RecordRows rows(h);
  const std::string a = rows.add_client("A");
  const std::string b = rows.add_client("B");
  // The second argument makes this client archived from the start. Unlike an archived case, that
  // freezes none of its expenses, as the saves and the deletion below show.
  const std::string archived_client = rows.add_client("Old", true);
  const std::string shared = rows.add_case({a, b});
  const std::string of_b = rows.add_case({b});

  EXPECT_EQ(outcome(h.call("expense_save", {{"input", expense(5, {{"caseId", "no-case"}})}})), "CASE_NOT_FOUND");
  EXPECT_EQ(outcome(h.call("expense_save", {{"input", expense(5, {{"clientId", "no-client"}})}})), "CLIENT_NOT_FOUND");
  EXPECT_EQ(outcome(h.call("expense_save", {{"input", expense(5, {{"id", new_uuid_v4()}})}})), "EXPENSE_NOT_FOUND");
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM expenses"), 0);

  // An explicit null for notes is accepted, and the expense has no link at all, which makes it the
  // office's own.
  const ojson office = result_of(h, "expense_save", with_fields(expense(100), {{"notes", nullptr}}));
  EXPECT_EQ(office["caseId"], nullptr);
  EXPECT_EQ(office["clientId"], nullptr);
  EXPECT_EQ(office["notes"], nullptr);
  // The dates from here on rise by one day per expense, so the expected lists, newest first, have
  // one possible order.
  const ojson on_shared = result_of(h, "expense_save", expense(200, {{"caseId", shared}}, "2026-03-11"));
  const ojson on_b = result_of(h, "expense_save", expense(300, {{"caseId", of_b}}, "2026-03-12"));
  const ojson own_a = result_of(h, "expense_save", expense(50, {{"clientId", a}}, "2026-03-13"));
  const ojson own_old = result_of(h, "expense_save", expense(7, {{"clientId", archived_client}}, "2026-03-14"));

  auto ids = [&](const ojson& filter) { return field_of(h.call("expense_list", {{"input", filter}}).value, "id"); };
  // The filter takes a client's own expenses together with those of the cases the client is a
  // party to. A gets its own of 2026-03-13 and the shared one of 2026-03-11, but not the one on
  // B's case.
  EXPECT_EQ(ids({{"clientId", a}}), (std::vector<std::string>{own_a["id"], on_shared["id"]}));
  EXPECT_EQ(ids({{"clientId", b}}), (std::vector<std::string>{on_b["id"], on_shared["id"]}));
  EXPECT_EQ(ids({{"caseId", shared}}), (std::vector<std::string>{on_shared["id"]}));
  EXPECT_EQ(ids({{"clientId", b}, {"fromDate", "2026-03-12"}}), (std::vector<std::string>{on_b["id"]}));
  EXPECT_EQ(ids(ojson::object()).size(), 5u);  // the office's own expense only unfiltered

  // The triggers hold whoever writes: a row with both links is refused.
  ExpenseRecord both{{.case_id = shared, .client_id = a, .amount_minor = 1, .expense_date = "2026-01-01",
                      .expense_type = "OTHER", .notes = std::nullopt},
                     new_uuid_v4(), RecordRows::kStamp, RecordRows::kStamp};
  // This calls the repository directly and so passes by the command's own link check. The refusal
  // comes from the database and is turned into the same code the command uses.
  EXPECT_EQ(insert_expense(rows.conn(), both).error().code(), "LINK_CASE_OR_CLIENT");
  // The id of a stored expense is needed here, so that the update reaches a row and the trigger
  // has something to refuse.
  both.id = own_a["id"];
  EXPECT_EQ(update_expense(rows.conn(), both).error().code(), "LINK_CASE_OR_CLIENT");

  // An expense moves between the office, a client and a case.
  const ojson moved = result_of(h, "expense_save", expense(60, {{"id", own_a["id"]}, {"caseId", of_b}}, "2026-03-13"));
  // A save replaces the links as a whole: the input named only a case, so the former client link
  // is cleared and not kept beside it.
  EXPECT_EQ(moved["clientId"], nullptr);
  EXPECT_EQ(moved["createdAt"], own_a["createdAt"]);
  // A is no party of the case the expense went to, so it drops out of A's list and the shared one
  // is left.
  EXPECT_EQ(ids({{"clientId", a}}), (std::vector<std::string>{on_shared["id"]}));

  // An archived client's expense can be changed and deleted.
  EXPECT_EQ(outcome(h.call("expense_save", {{"input", expense(8, {{"id", own_old["id"]}, {"clientId", archived_client}})}})), "ok");
  EXPECT_EQ(outcome(h.call("expense_delete", {{"id", own_old["id"]}})), "ok");

  // A document keeps its expense; once the document is gone the expense can go.
  attach_to_expense(rows, office["id"]);
  EXPECT_EQ(outcome(h.call("expense_delete", {{"id", office["id"]}})), "EXPENSE_HAS_ATTACHMENTS");
  // Five expenses were stored and the archived client's was deleted, so four means the refused
  // deletion left the office's expense in place.
  EXPECT_EQ(ids(ojson::object()).size(), 4u);
  rows.run("DELETE FROM attachments WHERE expense_id = ?1", office["id"].get<std::string>());
  EXPECT_EQ(outcome(h.call("expense_delete", {{"id", office["id"]}})), "ok");
  EXPECT_EQ(outcome(h.call("expense_delete", {{"id", office["id"]}})), "EXPENSE_NOT_FOUND");
}

// Runs one set of calls twice, first with the case archived and then with it active again. The
// second run proves that the archive alone caused the refusals.
TEST(ArchivedCaseMoney, NothingMovesIntoOutOfOrWithinItAndReadsGoOn) {
  Harness h;
  RecordRows rows(h);
  const std::string client = rows.add_client();
  const std::string active = rows.add_case({client});
  const std::string archived = rows.add_case({client});
  // The money has to be saved before the case is archived further down, as the same saves would be
  // refused afterwards.
  const std::string pay_in = result_of(h, "payment_save", payment(archived, client))["id"];
  const std::string pay_out = result_of(h, "payment_save", payment(active, client))["id"];
  const std::string exp_in = result_of(h, "expense_save", expense(5, {{"caseId", archived}}))["id"];
  const std::string exp_out = result_of(h, "expense_save", expense(5, {{"clientId", client}}))["id"];
  const ojson agreement = result_of(h, "fee_agreement_save", fee(archived, 800, {{"notes", "first"}}));
  rows.set_case_archived(archived, true);

  // Each call is wrapped in a function and not made at once, so the table can be built first and
  // then run in both states of the case.
  struct Guard {
    const char* what;
    std::function<Reply()> call;
  };
  // The command and input are copied into the inner function because they are gone once this
  // helper returns; a reference to them would dangle. The harness outlives the table, so a
  // reference is enough for it.
  auto save = [&](const char* cmd, ojson input) { return [&h, cmd, input] { return h.call(cmd, {{"input", input}}); }; };
  // The order matters for the second run, where each call takes effect. The payment pay_in is
  // changed, then moved out, then deleted, and exp_in goes the same way; with a deletion placed
  // earlier, the later changes would answer not found.
  const std::vector<Guard> guards = {
      {"new payment in it", save("payment_save", payment(archived, client))},
      {"its payment changed within it", save("payment_save", payment(archived, client, 9, "2026-03-10", {{"id", pay_in}}))},
      {"its payment moved out", save("payment_save", payment(active, client, 9, "2026-03-10", {{"id", pay_in}}))},
      {"a payment moved into it", save("payment_save", payment(archived, client, 9, "2026-03-10", {{"id", pay_out}}))},
      {"its payment deleted", [&] { return h.call("payment_delete", {{"id", pay_in}}); }},
      {"new expense in it", save("expense_save", expense(5, {{"caseId", archived}}))},
      {"its expense changed within it", save("expense_save", expense(9, {{"id", exp_in}, {"caseId", archived}}))},
      {"its expense moved to the office", save("expense_save", expense(9, {{"id", exp_in}}))},
      {"a client's expense moved into it", save("expense_save", expense(9, {{"id", exp_out}, {"caseId", archived}}))},
      {"its expense deleted", [&] { return h.call("expense_delete", {{"id", exp_in}}); }},
      {"its fee agreement", save("fee_agreement_save", fee(archived, 900))},
  };
  // The lists are kept as full text, so a refused call that altered any listed field, even just a
  // time stamp, would show.
  const std::string payments_before = h.call("payment_list", {{"input", ojson::object()}}).value.dump();
  const std::string expenses_before = h.call("expense_list", {{"input", ojson::object()}}).value.dump();
  for (const auto& g : guards) EXPECT_EQ(outcome(g.call()), "CASE_ARCHIVED") << g.what;
  EXPECT_EQ(h.call("payment_list", {{"input", ojson::object()}}).value.dump(), payments_before);
  EXPECT_EQ(h.call("expense_list", {{"input", ojson::object()}}).value.dump(), expenses_before);
  // The refused save carried 900 and no notes; finding 800 and "first" shows that neither was
  // overwritten.
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM case_fee_agreements WHERE amount_minor = 800 AND notes = 'first'"), 1);

  // Its money is still read and counted.
  EXPECT_EQ(h.call("payment_list", {{"input", {{"caseId", archived}}}}).value.size(), 1u);
  Reply summary = h.call("finance_case_summary", {{"id", archived}});
  EXPECT_EQ(summary.value["agreedFeeMinor"], 800);
  EXPECT_EQ(summary.value["receivedMinor"], 1000);

  rows.set_case_archived(archived, false);
  // With the case active again the very same inputs pass, so none of them was refused for a fault
  // of its own.
  for (const auto& g : guards) EXPECT_EQ(outcome(g.call()), "ok") << g.what;
}

// A case has at most one agreement. The save takes no id and finds the agreement by its case,
// creating it the first time and replacing it after that.
TEST(FeeAgreement, OnePerCaseReplacedInPlace) {
  Harness h;
  RecordRows rows(h);
  const std::string case_id = rows.add_case();
  EXPECT_EQ(outcome(h.call("fee_agreement_save", {{"input", fee("no-case", 800)}})), "CASE_NOT_FOUND");

  const ojson first =
      result_of(h, "fee_agreement_save", fee(case_id, 800, {{"agreementDate", "2026-01-05"}, {"notes", " a "}}));
  EXPECT_EQ(first["notes"], " a ");  // kept exactly as typed
  EXPECT_EQ(first["createdAt"], first["updatedAt"]);
  // Leaving out the date and notes clears both. A save replaces the content of the agreement and
  // merges nothing from before; only the id and the creation time carry over.
  const ojson second = result_of(h, "fee_agreement_save", fee(case_id, 1200));
  EXPECT_EQ(second["id"], first["id"]);
  EXPECT_EQ(second["createdAt"], first["createdAt"]);
  EXPECT_EQ(second["amountMinor"], 1200);
  EXPECT_EQ(second["agreementDate"], nullptr);
  EXPECT_EQ(second["notes"], nullptr);
  // Empty notes stay an empty string here and are not turned into null, in contrast to the blank
  // notes of a payment.
  const ojson empty_notes = result_of(h, "fee_agreement_save", fee(case_id, 1300, {{"notes", ""}}));
  EXPECT_EQ(empty_notes["notes"], "");
  EXPECT_EQ(rows.count("SELECT COUNT(*) FROM case_fee_agreements"), 1);
}

// Sets up an overpaid case, an unpaid one and one shared by two clients, with amounts chosen so
// that money counted in the wrong place changes a total.
TEST(FinanceSummary, TheFiguresOfACaseAndOfItsClients) {
  Harness h;
  RecordRows rows(h);
  const std::string a = rows.add_client("A");
  const std::string b = rows.add_client("B");
  const std::string overpaid = rows.add_case({a});
  const std::string unpaid = rows.add_case({a});
  const std::string shared = rows.add_case({a, b});

  result_of(h, "fee_agreement_save", fee(overpaid, 800));
  result_of(h, "payment_save", payment(overpaid, a, 500));
  result_of(h, "payment_save", payment(overpaid, a, 450));
  result_of(h, "expense_save", expense(200, {{"caseId", overpaid}}));
  result_of(h, "fee_agreement_save", fee(unpaid, 800));
  result_of(h, "expense_save", expense(300, {{"caseId", unpaid}}));
  result_of(h, "payment_save", payment(shared, b, 70));  // B's payment on a case A shares
  result_of(h, "expense_save", expense(40, {{"caseId", shared}}));
  result_of(h, "expense_save", expense(50, {{"clientId", a}}));
  result_of(h, "expense_save", expense(9, {{"clientId", b}}));
  result_of(h, "expense_save", expense(1000));  // the office's own

  auto case_of = [&](const std::string& id) { return h.call("finance_case_summary", {{"id", id}}).value; };
  auto client_of = [&](const std::string& id) { return h.call("finance_client_summary", {{"id", id}}).value; };
  // The outstanding and net figures are passed in as plain numbers and not worked out from the
  // others, so the test doesn't repeat the arithmetic it is checking.
  auto case_golden = [](const std::string& id, int agreed, int received, int outstanding, int spent, int net) {
    return ojson{{"caseId", id},         {"agreedFeeMinor", agreed}, {"receivedMinor", received},
                 {"outstandingMinor", outstanding}, {"expensesMinor", spent}, {"netCashMinor", net}};
  };
  auto client_golden = [](const std::string& id, int received, int spent, int net) {
    return ojson{{"clientId", id}, {"receivedMinor", received}, {"expensesMinor", spent}, {"netCashMinor", net}};
  };
  // Received is 500 + 450 = 950 against a fee of 800. Outstanding stops at 0 and doesn't turn into
  // -150, while net is 950 - 200 = 750.
  EXPECT_EQ(case_of(overpaid), case_golden(overpaid, 800, 950, 0, 200, 750));
  // Net, unlike outstanding, may fall below zero: nothing received less 300 spent gives -300.
  EXPECT_EQ(case_of(unpaid), case_golden(unpaid, 800, 0, 800, 300, -300));
  // A case without an agreement counts as a fee of 0, so the 70 received leaves nothing
  // outstanding.
  EXPECT_EQ(case_of(shared), case_golden(shared, 0, 70, 0, 40, 30));
  // An unknown id gives zeros and not an error; a caller can't tell from the summary whether the
  // case exists.
  EXPECT_EQ(case_of("no such case"), case_golden("no such case", 0, 0, 0, 0, 0));
  // A: paid 950; own 50, and in full every expense of its three cases (200 + 300 + 40).
  EXPECT_EQ(client_of(a), client_golden(a, 950, 590, 360));
  // B: its own payment only; the shared case's expense counts in full for B too.
  EXPECT_EQ(client_of(b), client_golden(b, 70, 49, 21));
  // The client summary treats an unknown id the same way, the empty one included. Adding up the
  // summaries of several clients is no way to an overall total, since the 40 spent on the shared
  // case stands in both A's and B's.
  EXPECT_EQ(client_of(""), client_golden("", 0, 0, 0));
}

// Checks that a total too large for 64 bits ends in an error code, because a wrapped one would
// look like a real amount.
TEST(FinanceSummary, AnOverflowingSumIsAFailureNotAWrappedFigure) {
  Harness h;
  RecordRows rows(h);
  const std::string client = rows.add_client();
  const std::string case_id = rows.add_case({client});
  // Rows beyond what the commands accept, written straight into the table.
  for (int i = 0; i < 2; ++i) {
    // One such amount still fits, so two rows are needed. Their sum is 2^64 - 4, which would come
    // out as -4 if it wrapped.
    rows.run("INSERT INTO payments (id, case_id, payer_client_id, amount_minor, payment_date, created_at, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, '2026-01-01', ?5, ?5)",
             new_uuid_v4(), case_id, client, INT64_MAX - 1, std::string(RecordRows::kStamp));
    // The expense is tied to the client and not to the case, so the case summary can fail through
    // its payments alone.
    rows.run("INSERT INTO expenses (id, client_id, amount_minor, expense_date, expense_type, created_at, updated_at) "
             "VALUES (?1, ?2, ?3, '2026-01-01', 'OTHER', ?4, ?4)",
             new_uuid_v4(), client, INT64_MAX - 1, std::string(RecordRows::kStamp));
  }
  EXPECT_EQ(outcome(h.call("finance_case_summary", {{"id", case_id}})), "OPERATION_FAILED");
  // For the client both the payments and the expenses overflow, so this shows that the summary
  // fails but not which of the two sums stopped it.
  EXPECT_EQ(outcome(h.call("finance_client_summary", {{"id", client}})), "OPERATION_FAILED");
}

}  // namespace
}  // namespace tavrilo
