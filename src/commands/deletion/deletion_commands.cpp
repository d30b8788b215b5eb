#include "commands/deletion/deletion_commands.h"

#include "backup/copy.h"
#include "db/record_fields.h"
#include "operations/deletion_operation.h"

namespace tavrilo::commands {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTargetName = "internally tagged enum DeletionTarget";

Decoded<DeletionTarget> target_with_id(DeletionKind kind, const ajson& id) {
  if (!id.is_string()) return decode::invalid_type(id, "a string");
  return DeletionTarget{kind, id.get<std::string>()};
}

std::optional<DeletionKind> kind_of(const std::string& text) {
  if (text == "client") return DeletionKind::Client;
  if (text == "case") return DeletionKind::Case;
  if (text == "all") return DeletionKind::All;
  return std::nullopt;
}

DecodeFailure unknown_kind(const std::string& text) {
  return {"unknown variant `" + text + "`, expected one of `client`, `case`, `all`"};
}

const char* variant_name(DeletionKind kind) {
  return kind == DeletionKind::Client ? "struct variant DeletionTarget::Client with 1 element"
                                      : "struct variant DeletionTarget::Case with 1 element";
}

}  // namespace

Decoded<DeletionTarget> decode_deletion_target(const ajson& v) {
  if (v.is_object()) {
    auto kind_it = v.find("kind");
    if (kind_it == v.end()) return decode::missing_field("kind");
    if (!kind_it->is_string()) return decode::invalid_type(*kind_it, "variant identifier");
    const std::string text = kind_it->get<std::string>();
    auto kind = kind_of(text);
    if (!kind) return unknown_kind(text);
    if (*kind == DeletionKind::All) return DeletionTarget{DeletionKind::All, {}};
    auto id_it = v.find("id");
    if (id_it == v.end()) return decode::missing_field("id");
    return target_with_id(*kind, *id_it);
  }
  if (v.is_array()) {
    if (v.empty()) return decode::missing_field("kind");
    if (!v[0].is_string()) return decode::invalid_type(v[0], "variant identifier");
    const std::string text = v[0].get<std::string>();
    auto kind = kind_of(text);
    if (!kind) return unknown_kind(text);
    const std::size_t rest = v.size() - 1;
    if (*kind == DeletionKind::All) {
      if (rest != 0) return decode::invalid_length(rest, "unit variant DeletionTarget::All");
      return DeletionTarget{DeletionKind::All, {}};
    }
    if (rest != 1) return decode::invalid_length(rest, variant_name(*kind));
    return target_with_id(*kind, v[1]);
  }
  return decode::invalid_type(v, kTargetName);
}

Decoded<DeletionInput> decode_deletion_input(const ajson& v) {
  static const RecordLayout<DeletionInput> kLayout{
      "DeletionInput",
      {FieldLayout<DeletionInput>{"target",
                                  [](const ajson& value, DeletionInput& r) -> std::optional<DecodeFailure> {
                                    auto d = decode_deletion_target(value);
                                    if (auto* f = std::get_if<DecodeFailure>(&d)) return *f;
                                    r.target = std::move(std::get<0>(d));
                                    return std::nullopt;
                                  },
                                  {},
                                  false,
                                  {}},
       field::text("token", &DeletionInput::token), field::boolean("backupFirst", &DeletionInput::backup_first)}};
  return decode_record(kLayout, v);
}

namespace {

// The counts are under the deletion plan's own table names, written as keys unescaped.
constexpr RecordField<DeletionPreview> kDeletionPreviewFields[] = {
    {"token", -1, &DeletionPreview::token},
    {"counts", -1, &DeletionPreview::counts},
    {"managedFiles", -1, &DeletionPreview::managed_files},
    {"vaultFiles", -1, &DeletionPreview::vault_files},
};

constexpr RecordField<DeletionCommitResult> kDeletionCommitResultFields[] = {
    {"failedManagedFiles", -1, &DeletionCommitResult::failed_managed_files},
    {"failedVaultEntries", -1, &DeletionCommitResult::failed_vault_entries},
    {"resetComplete", -1, &DeletionCommitResult::reset_complete},
    {"backupCreated", -1, &DeletionCommitResult::backup_created},
};

}  // namespace

RecordFields<DeletionCommitResult> deletion_commit_result_fields() { return kDeletionCommitResultFields; }
RecordFields<DeletionPreview> deletion_preview_fields() { return kDeletionPreviewFields; }

JsonText deletion_preview_json(const DeletionPreview& preview) {
  JsonText out;
  write_record<DeletionPreview>(out, kDeletionPreviewFields, preview);
  return out;
}

JsonText deletion_commit_result_json(const DeletionCommitResult& result) {
  JsonText out;
  write_record<DeletionCommitResult>(out, kDeletionCommitResultFields, result);
  return out;
}

Result<JsonText> deletion_preview(Context& ctx, const DeletionTarget& target) {
  QX_ASSIGN(DeletionPreview preview, preview_deletion(ctx.app, target));
  return deletion_preview_json(preview);
}

Result<JsonText> deletion_commit(Context& ctx, const DeletionInput& input) {
  const App& app = ctx.app;
  std::optional<fs::path> destination;
  if (input.target.kind == DeletionKind::All && input.backup_first) {
    QX_TRY(ready_for_safety_copy(app));
    QX_ASSIGN(fs::path picked, ctx.with_gate_free(
                                   [&] { return backup::pick_backup_destination(app, "before-deletion.qxvbackup"); }));
    destination = std::move(picked);
  }
  QX_ASSIGN(DeletionCommitResult result, commit_deletion(app, input, destination));
  return deletion_commit_result_json(result);
}

Result<JsonText> deletion_retry_cleanup(Context& ctx) {
  QX_ASSIGN(DeletionCommitResult result, startup_recovery(ctx.app));
  return deletion_commit_result_json(result);
}

}  // namespace tavrilo::commands
