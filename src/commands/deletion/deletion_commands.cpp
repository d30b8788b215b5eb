/*
 * Decodes what is to be deleted, runs the preview, the commit and the cleanup retry, and encodes
 * their answers. One table of target kinds drives the decoder, the text of its rejections and the
 * description given to the page, so the three agree. A preview answers with a token, and a
 * commit's input carries a token next to its target. A commit may first ask for a backup
 * destination, and hands that to commit_deletion together with the input.
 */
#include "commands/deletion/deletion_commands.h"

#include "backup/copy.h"
#include "db/record_fields.h"
#include "operations/deletion_operation.h"

namespace tavrilo::commands {

namespace fs = std::filesystem;

namespace {

// Names the expected type when a target is neither an object nor an array.
constexpr const char* kTargetName = "internally tagged enum DeletionTarget";
// The key whose text tells a target's kinds apart.
constexpr std::string_view kTargetTag = "kind";

// A target's kinds as the page names them, in the order a rejection lists
// them: each its decoder's variant name and whether it names a record by "id".
struct TargetVariant {
  // The text the page sends as the kind, matched exactly, so "Client" is not accepted for
  // "client".
  std::string_view tag;
  DeletionKind kind;
  std::string_view name;
  // Decides the shape in both forms: whether an object must have "id", and whether an array has
  // one element after its tag or none.
  bool has_id;
};
constexpr TargetVariant kTargetVariants[] = {
    {"client", DeletionKind::Client, "Client", true},
    {"case", DeletionKind::Case, "Case", true},
    {"all", DeletionKind::All, "All", false},
};

// The pointer leads into the constant table and so stays valid; null means the text names no kind,
// which callers must check before using it.
const TargetVariant* variant_of(const std::string& text) {
  for (const auto& variant : kTargetVariants)
    if (variant.tag == text) return &variant;
  return nullptr;
}

// Checks the JSON type alone: an empty string passes here as an id.
Decoded<DeletionTarget> target_with_id(DeletionKind kind, const ajson& id) {
  if (!id.is_string()) return decode::invalid_type(id, "a string");
  return DeletionTarget{kind, id.get<std::string>()};
}

// Lists the tags in table order, each in backquotes. For "x" the result reads: unknown variant
// `x`, expected one of `client`, `case`, `all`.
DecodeFailure unknown_kind(const std::string& text) {
  std::string expected;
  for (const auto& variant : kTargetVariants)
    expected += (expected.empty() ? "`" : ", `") + std::string(variant.tag) + "`";
  return {"unknown variant `" + text + "`, expected one of " + expected};
}

// The one element is the id, counted without the tag. It is used for kinds that have an id; the
// others are worded as unit variants by the decoder itself.
std::string variant_name(const TargetVariant& variant) {
  return "struct variant DeletionTarget::" + std::string(variant.name) + " with 1 element";
}

}  // namespace

Decoded<DeletionTarget> decode_deletion_target(const ajson& v) {
  if (v.is_object()) {
    // The checks run from the tag inwards: present, a string, a known kind, and then the id. A
    // target with several mistakes is therefore answered with the first of these.
    auto kind_it = v.find(kTargetTag);
    if (kind_it == v.end()) return decode::missing_field(kTargetTag);
    if (!kind_it->is_string()) return decode::invalid_type(*kind_it, "variant identifier");
    const std::string text = kind_it->get<std::string>();
    const TargetVariant* variant = variant_of(text);
    if (variant == nullptr) return unknown_kind(text);
    // The other keys of the object are not looked at, so {"kind":"all","id":"7"} decodes to the
    // same target as {"kind":"all"}. The array form is stricter and rejects ["all","7"].
    if (!variant->has_id) return DeletionTarget{variant->kind, {}};
    auto id_it = v.find("id");
    if (id_it == v.end()) return decode::missing_field("id");
    return target_with_id(variant->kind, *id_it);
  }
  if (v.is_array()) {
    if (v.empty()) return decode::missing_field(kTargetTag);
    if (!v[0].is_string()) return decode::invalid_type(v[0], "variant identifier");
    const std::string text = v[0].get<std::string>();
    const TargetVariant* variant = variant_of(text);
    if (variant == nullptr) return unknown_kind(text);
    // Counts what follows the tag, and the empty array has been turned away above, so the
    // subtraction cannot wrap. ["client","7"] gives 1 and passes, ["client"] gives 0 and is
    // rejected, and ["all"] must give 0.
    const std::size_t rest = v.size() - 1;
    if (!variant->has_id) {
      if (rest != 0) return decode::invalid_length(rest, "unit variant DeletionTarget::" + std::string(variant->name));
      return DeletionTarget{variant->kind, {}};
    }
    if (rest != 1) return decode::invalid_length(rest, variant_name(*variant));
    return target_with_id(variant->kind, v[1]);
  }
  return decode::invalid_type(v, kTargetName);
}

RecordDescription describe_deletion_target() {
  RecordDescription d{kDeletionTargetRecord, {}, kTargetTag, {}};
  for (const auto& variant : kTargetVariants) {
    VariantDescription described{variant.tag, {}};
    if (variant.has_id) described.fields.push_back(FieldDescription{"id", FieldKind::Text});
    d.variants.push_back(std::move(described));
  }
  return d;
}

// The target's entry brings its own functions for decoding and describing, because its fields
// depend on its kind.
const RecordLayout<DeletionInput> kDeletionInputLayout{
    "DeletionInput",
    {FieldLayout<DeletionInput>{"target",
                                [](const ajson& value, DeletionInput& r) -> std::optional<DecodeFailure> {
                                  auto d = decode_deletion_target(value);
                                  // On a failure the record's target is left as it was.
                                  if (auto* f = std::get_if<DecodeFailure>(&d)) return *f;
                                  r.target = std::move(std::get<0>(d));
                                  return std::nullopt;
                                },
                                {},
                                false,
                                {},
                                {},
                                FieldKind::Record,
                                nullptr,
                                [](std::vector<RecordDescription>& out) {
                                  // The list is shared between records, so the target's
                                  // description is added when it is not there yet.
                                  if (!is_described(kDeletionTargetRecord, out)) out.push_back(describe_deletion_target());
                                },
                                kDeletionTargetRecord},
     field::text("token", &DeletionInput::token), field::boolean("backupFirst", &DeletionInput::backup_first)}};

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
  return record_text(kDeletionPreviewFields, preview);
}

JsonText deletion_commit_result_json(const DeletionCommitResult& result) {
  return record_text(kDeletionCommitResultFields, result);
}

Result<JsonText> deletion_preview(Context& ctx, const DeletionTarget& target) {
  QX_ASSIGN(DeletionPreview preview, preview_deletion(ctx.app, target));
  return deletion_preview_json(preview);
}

Result<JsonText> deletion_commit(Context& ctx, const DeletionInput& input) {
  const App& app = ctx.app;
  std::optional<fs::path> destination;
  // A client or case target skips this block even with backupFirst set, and commit_deletion then
  // receives an empty destination.
  if (input.target.kind == DeletionKind::All && input.backup_first) {
    // Comes before the dialog, so a failure here is answered without asking the user for a file.
    QX_TRY(ready_for_safety_copy(app));
    // A failure from the dialog step returns at this point, before commit_deletion is reached, so
    // nothing has been deleted by then.
    QX_ASSIGN(fs::path picked, ctx.with_gate_free(
                                   [&] { return backup::pick_backup_destination(app, "before-deletion.qxvbackup"); }));
    destination = std::move(picked);
  }
  QX_ASSIGN(DeletionCommitResult result, commit_deletion(app, input, destination));
  return deletion_commit_result_json(result);
}

Result<JsonText> deletion_retry_cleanup(Context& ctx) {
  // The retry is the recovery routine itself, and its result has the commit's type, so the page
  // reads both answers alike.
  QX_ASSIGN(DeletionCommitResult result, startup_recovery(ctx.app));
  return deletion_commit_result_json(result);
}

}  // namespace tavrilo::commands
