#include "tools/contract_description.h"

#include <vector>

#include "commands/backup/backup_commands.h"
#include "commands/cases/case_records.h"
#include "commands/clients/client_records.h"
#include "commands/deletion/deletion_commands.h"
#include "commands/documents/attachment_commands.h"
#include "commands/export/export_commands.h"
#include "commands/finances/finance_records.h"
#include "commands/hearing_records.h"
#include "commands/powers_of_attorney/power_of_attorney_records.h"
#include "commands/registry.h"
#include "commands/app/settings_commands.h"
#include "commands/app/vault_commands.h"
#include "commands/search/search_commands.h"
#include "commands/search/search_records.h"
#include "commands/task_records.h"
#include "db/record_description.h"
#include "repositories/client_repository.h"
#include "repositories/document_repository.h"
#include "services/dashboard_summary.h"
#include "repositories/expense_repository.h"
#include "repositories/hearing_repository.h"
#include "repositories/payment_repository.h"
#include "repositories/task_repository.h"

namespace tavrilo::tools {
namespace {

// The records the commands decode, each with the records nested in it.
std::vector<RecordDescription> contract_inputs() {
  using namespace commands;
  std::vector<RecordDescription> out;
  describe_record(kInitializeInputLayout, out);
  describe_record(kRecoverAccessArgsLayout, out);
  describe_record(kChangePasswordArgsLayout, out);
  describe_record(kLawyerProfileLayout, out);
  describe_record(kSettingsUpdateInputLayout, out);
  describe_record(kClientCreateInputLayout, out);
  describe_record(kClientUpdateInputLayout, out);
  describe_record(kClientListInputLayout, out);
  describe_record(kCaseCreateInputLayout, out);
  describe_record(kCaseUpdateInputLayout, out);
  describe_record(kCaseSetClientsInputLayout, out);
  describe_record(kCaseListInputLayout, out);
  describe_record(kCaseOpponentInputLayout, out);
  describe_record(kCaseOpponentUpdateInputLayout, out);
  describe_record(kPowerOfAttorneyInputLayout, out);
  describe_record(kPowerOfAttorneyListInputLayout, out);
  describe_record(hearing_input_layout(), out);
  describe_record(hearing_list_input_layout(), out);
  describe_record(hearing_decision_input_layout(), out);
  describe_record(task_input_layout(), out);
  describe_record(task_list_input_layout(), out);
  describe_record(fee_agreement_input_layout(), out);
  describe_record(payment_input_layout(), out);
  describe_record(payment_list_input_layout(), out);
  describe_record(expense_input_layout(), out);
  describe_record(expense_list_input_layout(), out);
  describe_record(kAttachmentInputLayout, out);
  describe_record(kAttachmentUpdateInputLayout, out);
  describe_record(kAttachmentListInputLayout, out);
  describe_record(kPrepareRestoreArgsLayout, out);
  describe_record(kExportArgsLayout, out);
  if (!is_described(kDeletionTargetRecord, out)) out.push_back(describe_deletion_target());
  describe_record(kDeletionInputLayout, out);
  return out;
}

// The stored records the commands answer with, under the page's names.
std::vector<RecordDescription> contract_answers() {
  return {
      describe_answer("InitializeResult", commands::recovery_key_answer_fields()),
      describe_answer("ClientDetail", client_detail_fields()),
      describe_answer("ClientDuplicateCandidate", client_duplicate_candidate_fields()),
      describe_parts("HearingDecisionResult", hearing_decision_parts()),
      describe_parts("DashboardSummary", dashboard_summary_parts()),
      describe_answer("CaseDetail", case_detail_fields()),
      describe_answer("CaseClientEntry", case_client_entry_fields()),
      describe_answer("PowerOfAttorneyRef", power_of_attorney_ref_fields()),
      describe_answer("CaseOpponent", case_opponent_fields()),
      describe_answer("PowerOfAttorneyDetail", power_of_attorney_detail_fields()),
      describe_answer("PowerOfAttorneyClientRef", power_of_attorney_client_ref_fields()),
      describe_answer("PowerOfAttorneyLawyer", power_of_attorney_lawyer_fields()),
      describe_answer("SearchHit", search_hit_fields()),
      describe_answer("LawyerProfileDto", lawyer_profile_fields()),
      describe_answer("ClientListItem", client_list_item_fields()),
      describe_answer("CaseListItem", case_list_item_fields()),
      describe_answer("PowerOfAttorneyListItem", power_of_attorney_list_item_fields()),
      describe_answer("HearingRecord", hearing_fields()),
      describe_answer("TaskRecord", task_fields()),
      describe_answer("PaymentRecord", payment_fields()),
      describe_answer("ExpenseRecord", expense_fields()),
      describe_answer("FeeAgreement", commands::fee_agreement_fields()),
      describe_answer("CaseFinanceSummary", commands::case_finance_summary_fields()),
      describe_answer("ClientFinanceSummary", commands::client_finance_summary_fields()),
      describe_answer("AttachmentRecord", attachment_fields()),
      describe_answer("AttachmentSource", commands::attachment_source_fields()),
      describe_answer("SearchRebuildResult", commands::search_rebuild_result_fields()),
      describe_answer("BackupSummary", backup_summary_fields()),
      describe_answer("RestoreSelection", commands::restore_selection_fields()),
      describe_answer("RestorePreparation", commands::restore_preparation_fields()),
      describe_answer("ExportResult", commands::export_result_fields()),
      describe_answer("DeletionCommitResult", commands::deletion_commit_result_fields()),
      describe_answer("DeletionPreview", commands::deletion_preview_fields()),
      describe_answer("VaultStatus", commands::vault_status_fields()),
      describe_answer("AppSettings", app_settings_fields()),
  };
}

ojson field_json(const FieldDescription& f, bool input) {
  ojson o = ojson::object();
  o["key"] = f.key;
  o["kind"] = field_kind_name(f.kind);
  if (f.values != nullptr) o["values"] = f.values->name;
  if (!f.record.empty()) o["record"] = f.record;
  if (input) o["mayBeLeftOut"] = f.may_be_left_out;
  o["secret"] = f.secret;
  return o;
}

// A record's fields, a tagged record's those of every variant.
std::vector<FieldDescription> all_fields(const RecordDescription& r) {
  std::vector<FieldDescription> out = r.fields;
  for (const auto& v : r.variants) out.insert(out.end(), v.fields.begin(), v.fields.end());
  return out;
}

// Every value list the records name, once, in the order they are first named.
ojson value_lists_json(const std::vector<RecordDescription>& inputs, const std::vector<RecordDescription>& answers) {
  ojson lists = ojson::object();
  for (const auto* records : {&inputs, &answers})
    for (const auto& r : *records)
      for (const auto& f : all_fields(r)) {
        if (f.values == nullptr || lists.contains(f.values->name)) continue;
        ojson values = ojson::array();
        for (auto v : f.values->values) values.push_back(v);
        lists[std::string(f.values->name)] = std::move(values);
      }
  return lists;
}

ojson fields_json(const std::vector<FieldDescription>& fields, bool input) {
  ojson list = ojson::array();
  for (const auto& f : fields) list.push_back(field_json(f, input));
  return list;
}

// A record by its fields; a tagged one by its tag's key and, for each text
// under it, the fields of that variant.
ojson records_json(const std::vector<RecordDescription>& records, bool input) {
  ojson list = ojson::array();
  for (const auto& r : records) {
    if (r.tag.empty()) {
      list.push_back(ojson{{"name", r.name}, {"fields", fields_json(r.fields, input)}});
      continue;
    }
    ojson variants = ojson::array();
    for (const auto& v : r.variants)
      variants.push_back(ojson{{"tagValue", v.tag_value}, {"fields", fields_json(v.fields, input)}});
    list.push_back(ojson{{"name", r.name}, {"tag", r.tag}, {"variants", std::move(variants)}});
  }
  return list;
}

// A row's argument: its kind, and its key and record where it has them.
ojson arg_json(const ArgDescription& arg) {
  ojson o = ojson::object();
  o["kind"] = arg_kind_name(arg.kind);
  if (!arg.key.empty()) o["key"] = arg.key;
  if (!arg.record.empty()) o["record"] = arg.record;
  return o;
}

}  // namespace

std::string describe_contract() {
  ojson commands = ojson::array();
  for (const Command& c : commands::command_table())
    commands.push_back(
        ojson{{"name", c.name}, {"route", c.route == Route::Async ? "async" : "sync"}, {"arg", arg_json(c.arg)}});
  ojson all = ojson::object();
  all["commands"] = std::move(commands);
  const auto inputs = contract_inputs();
  const auto answers = contract_answers();
  all["valueLists"] = value_lists_json(inputs, answers);
  all["inputs"] = records_json(inputs, true);
  all["answers"] = records_json(answers, false);
  return all.dump(2) + "\n";
}

}  // namespace tavrilo::tools
