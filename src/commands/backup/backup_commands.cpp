/*
 * Runs the page's backup commands: making a backup, finding or revealing the newest, saving a
 * copy, and restoring. The handlers leave the work to the backup and restore functions and turn
 * the results into JSON text or an error kind. A restore goes by token: selecting a file answers
 * one, preparing takes it with an optional credential, and committing takes a token alone, while
 * cancelling clears the restore state. The credential has its own decoder, and one table of its
 * keys drives both that decoder and the description given to the page.
 */
#include "commands/backup/backup_commands.h"

#include <algorithm>
#include <array>

#include "backup/copy.h"
#include "backup/restore.h"
#include "backup/runs.h"
#include "backup/writer.h"
#include "db/record_fields.h"
#include "operations/restore_operation.h"
#include "repositories/backup_repository.h"
#include "shell/shell.h"

namespace tavrilo::commands {

// Turns a malformed stamp into a Validation error. `backup_create` passes its stamp on without
// calling this, so the check is a separate step.
Status check_backup_stamp(const std::string& stamp) {
  return backup::is_valid_stamp(stamp) ? Status{} : ErrorKind::Validation;
}

Result<JsonText> backup_create(Context& ctx, const std::string& stamp) {
  QX_ASSIGN(std::string name, backup::perform_backup(ctx.app, stamp));
  // Checked after the backup has run, because the session may have changed meanwhile. The name is
  // then withheld and Locked answered, although `perform_backup` has already succeeded.
  if (ctx.session_changed()) return ErrorKind::Locked;
  JsonText out;
  out.string(name);
  return out;
}

namespace {

constexpr RecordField<RestoreSelection> kRestoreSelectionFields[] = {
    {"token", -1, &RestoreSelection::token},
    {"fileName", -1, &RestoreSelection::file_name},
};

constexpr RecordField<PreparedRestoreSummary> kRestorePreparationFields[] = {
    {"token", -1, &PreparedRestoreSummary::token},
    {"createdAt", -1, &PreparedRestoreSummary::created_at},
    {"documentCount", -1, &PreparedRestoreSummary::document_count},
    {"passwordSource", -1, &PreparedRestoreSummary::password_source, &backup::kPasswordSourceList},
};

}  // namespace

// The tables have internal linkage, so other files reach them through these two functions.
RecordFields<RestoreSelection> restore_selection_fields() { return kRestoreSelectionFields; }
RecordFields<PreparedRestoreSummary> restore_preparation_fields() { return kRestorePreparationFields; }

Result<JsonText> backup_latest_successful(Context& ctx) {
  QX_ASSIGN(std::optional<BackupSummary> summary, latest_successful_backup(ctx.db()));
  JsonText out;
  // Having no successful backup yet is a normal answer, written as null, and not an error.
  if (summary.has_value()) {
    write_record<BackupSummary>(out, backup_summary_fields(), *summary);
  } else {
    out.null();
  }
  return out;
}

Status backup_reveal(Context& ctx) {
  QX_ASSIGN(std::filesystem::path newest, backup::newest_backup_file(ctx.app));
  // Whatever the shell's own failure was, the page is told Operation.
  if (Status s = ctx.app.shell->reveal_path(newest); !s.ok()) return ErrorKind::Operation;
  return {};
}

Result<JsonText> backup_save_copy(Context& ctx) {
  const App& app = ctx.app;
  // The picker is handed over as a callback, so `save_backup_copy` supplies the default name and
  // only the dialog runs with the gate free. The lambdas capture by reference and are valid only
  // during this call.
  QX_ASSIGN(std::string copied, backup::save_backup_copy(app, [&](const std::string& default_name) {
              return ctx.with_gate_free([&] { return backup::pick_backup_destination(app, default_name); });
            }));
  JsonText out;
  out.string(copied);
  return out;
}

}  // namespace tavrilo::commands

// ---- restore

namespace tavrilo::commands {

namespace {

constexpr const char* kCredentialName = "struct RestoreCredentialInput";
// The key whose text tells a credential's kinds apart, and those texts.
constexpr std::string_view kCredentialTag = "kind";
constexpr std::string_view kPasswordKind = "password";
constexpr std::string_view kRecoveryKeyKind = "recoveryKey";

// The keys beside the tag, in the array form's order after it: every one is a
// typed secret, read for a recovery key; a password reads only the first. One
// the page may leave out is null when missing.
struct CredentialField {
  std::string_view key;
  // Read only for the description: the decoder accepts all the keys for either kind.
  bool for_password;
  bool may_be_left_out;
};
// The row order is part of the array form, and `read_credential_field` picks its target by
// position, so adding or moving a row needs a matching change there.
constexpr CredentialField kCredentialFields[] = {
    {"secret", true, false},
    {"newPassword", false, true},
    {"confirmPassword", false, true},
};
// The three rows plus the tag: an array form has exactly 4 elements.
constexpr std::size_t kCredentialKeyCount = std::size(kCredentialFields) + 1;

// The credential's key at `index` of its array form (the tag first).
std::string_view credential_key(std::size_t index) {
  // Positions are shifted by one for the tag, so index 1 is `secret`. The index is not checked and
  // must stay below `kCredentialKeyCount`.
  return index == 0 ? kCredentialTag : kCredentialFields[index - 1].key;
}

// Accepts the kind as a plain text, `"password"`, or as an object with that one key and a null
// value, `{"password": null}`. Another shape is a wrong type; another name is an unknown variant.
Decoded<backup::BackupCredential::Kind> decode_kind(const ajson& v) {
  using Kind = backup::BackupCredential::Kind;
  std::string name;
  if (v.is_string()) {
    name = v.get<std::string>();
  } else if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
    name = v.begin().key();
  } else {
    return decode::invalid_type(v, "enum RestoreCredentialKind");
  }
  if (name == kPasswordKind) return Kind::Password;
  if (name == kRecoveryKeyKind) return Kind::RecoveryKey;
  return DecodeFailure{"unknown variant `" + name + "`, expected `" + std::string(kPasswordKind) + "` or `" +
                       std::string(kRecoveryKeyKind) + "`"};
}

std::optional<DecodeFailure> read_credential_field(std::size_t index, const ajson& v, RestoreCredentialInput& c) {
  if (index == 0) {
    auto d = decode_kind(v);
    if (auto* f = std::get_if<DecodeFailure>(&d)) return *f;
    c.kind = std::get<0>(d);
    return std::nullopt;
  }
  // `secret` must be a text, so a null here fails, unlike in the two fields below.
  if (index == 1) return decode::secret(v, c.secret);
  // Any index other than 2 lands in `confirm_password`, so callers must pass no index above 3.
  auto& slot = index == 2 ? c.new_password : c.confirm_password;
  if (v.is_null()) {
    slot.reset();
    return std::nullopt;
  }
  // The secret is built in its slot and filled there, so no temporary holds a copy of it.
  return decode::secret(v, slot.emplace());
}

// The credential of a prepare (its absence, null, is the session's key): an
// object of at most the known keys, or an array of exactly all of them.
// Unknown keys are refused.
Decoded<RestoreCredentialInput> decode_credential(const ajson& v) {
  RestoreCredentialInput c;
  if (v.is_object()) {
    std::array<bool, kCredentialKeyCount> seen{};
    for (auto it = v.begin(); it != v.end(); ++it) {
      std::size_t index = 0;
      while (index < kCredentialKeyCount && credential_key(index) != it.key()) ++index;
      // The search ran past the last known key. The reason lists the tag and the table's keys in
      // order, starting with `kind`.
      if (index == kCredentialKeyCount) {
        std::string expected;
        for (std::size_t i = 0; i < kCredentialKeyCount; ++i)
          expected += (i == 0 ? "`" : ", `") + std::string(credential_key(i)) + "`";
        return DecodeFailure{"unknown field `" + it.key() + "`, expected one of " + expected};
      }
      if (auto f = read_credential_field(index, it.value(), c)) return *f;
      seen[index] = true;
    }
    // Runs after the given keys were read, so a bad value is reported before a missing key. `{}`
    // reports `kind`, and `{"kind": "recoveryKey"}` reports `secret`; a missing `newPassword` is
    // let through as an empty optional.
    for (std::size_t index = 0; index < kCredentialKeyCount; ++index)
      if (!seen[index] && (index == 0 || !kCredentialFields[index - 1].may_be_left_out))
        return decode::missing_field(credential_key(index));
    return c;
  }
  if (v.is_array()) {
    // Keys that an object may leave out still need their place in an array, as null: `["password",
    // "x", null, null]` is accepted, while two elements are an invalid length.
    if (v.size() != kCredentialKeyCount)
      return decode::invalid_length(v.size(), std::string(kCredentialName) + " with " +
                                                  std::to_string(kCredentialKeyCount) + " elements");
    for (std::size_t i = 0; i < kCredentialKeyCount; ++i)
      if (auto f = read_credential_field(i, v[i], c)) return *f;
    return c;
  }
  return decode::invalid_type(v, kCredentialName);
}

}  // namespace

// Describes the credential as one variant for each kind, told apart by the tag. The tag is named
// on the record itself and is not repeated among a variant's fields.
RecordDescription describe_restore_credential() {
  RecordDescription d{kRestoreCredentialRecord, {}, kCredentialTag, {}};
  for (std::string_view kind : {kPasswordKind, kRecoveryKeyKind}) {
    VariantDescription variant{kind, {}};
    for (const auto& f : kCredentialFields) {
      // Leaves the password variant with `secret` alone, while the recovery key variant gets all
      // three fields.
      if (kind == kPasswordKind && !f.for_password) continue;
      // The last `true` marks each of these fields as a secret, as `describe_field` does for a
      // field that has a `wipe`.
      variant.fields.push_back(FieldDescription{f.key, f.may_be_left_out ? FieldKind::OptionalText : FieldKind::Text,
                                                f.may_be_left_out, true});
    }
    d.variants.push_back(std::move(variant));
  }
  return d;
}

const RecordLayout<PrepareRestoreArgs> kPrepareRestoreArgsLayout{
    "PrepareRestoreArgs",
    {
        field::text("token", &PrepareRestoreArgs::token),
        [] {
          // `field::optional` handles null itself, so `decode_credential` is called only for other
          // values. The credential has no `RecordLayout`, so its description is attached by hand,
          // with the check against a second entry that `describe_record` would otherwise make.
          auto credential = field::optional("credential", &PrepareRestoreArgs::credential, decode_credential);
          credential.describe_nested = [](std::vector<RecordDescription>& out) {
            if (!is_described(kRestoreCredentialRecord, out)) out.push_back(describe_restore_credential());
          };
          credential.nested_name = kRestoreCredentialRecord;
          return credential;
        }(),
    }};

Result<JsonText> backup_select_for_restore(Context& ctx) {
  const App& app = ctx.app;
  // As in the copy command, only the file dialog runs with the gate free; the rest of the
  // selection happens outside that callback.
  QX_ASSIGN(RestoreSelection selection, select_backup_for_restore(app, [&] {
              return ctx.with_gate_free([&] { return backup::pick_backup_source(app); });
            }));
  return record_text(kRestoreSelectionFields, selection);
}

// The credential arrives empty when the page sent null or left it out. Decoding has ensured only a
// kind and a secret, so a recovery key may come here without a new password or its confirmation.
Result<JsonText> backup_prepare_restore(Context& ctx, PrepareRestoreArgs& args) {
  QX_ASSIGN(PreparedRestoreSummary prepared,
            prepare_selected_restore(ctx.app, args.token, args.credential, ctx.generation()));
  return record_text(kRestorePreparationFields, prepared);
}

// Only the token is passed on; the credential given to the prepare step is not asked for again.
Status backup_commit_restore(Context& ctx, const std::string& token) { return commit_prepared_restore(ctx.app, token); }

// Takes neither the gate nor the session: it may run while a step is busy, while
// locked and before any vault exists.
Status backup_cancel_restore(Context& ctx) { return ctx.state().clear_restore(); }

}  // namespace tavrilo::commands
