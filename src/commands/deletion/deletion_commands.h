// The commands of the two-phase deletion: the preview, the commit (with the optional
// safety backup) and the retry of file removals left over, with the decoders of
// their arguments and the encoders of their answers.
#pragma once

#include "commands/args.h"
#include "commands/frame.h"
#include "db/record_fields.h"
#include "services/deletion_service.h"

namespace tavrilo::commands {

// A target as the page sends it: {"kind":"client","id":…}, {"kind":"case","id":…},
// {"kind":"all"}, or the array forms ["client", id], ["case", id], ["all"].
Decoded<DeletionTarget> decode_deletion_target(const ajson& v);
inline constexpr std::string_view kDeletionTargetRecord = "DeletionTarget";
// The target as the page is told it: one record per kind, by the same table the decoder reads.
RecordDescription describe_deletion_target();
// A commit's input: its target, the preview's token and whether a safety backup comes first.
extern const RecordLayout<DeletionInput> kDeletionInputLayout;

// A preview as the page receives it.
RecordFields<DeletionPreview> deletion_preview_fields();
JsonText deletion_preview_json(const DeletionPreview& preview);
// The answer of a commit and of a retry, as the page receives it.
RecordFields<DeletionCommitResult> deletion_commit_result_fields();
JsonText deletion_commit_result_json(const DeletionCommitResult& result);

// The plan, made under the gate in the background.
Result<JsonText> deletion_preview(Context& ctx, const DeletionTarget& target);
// Only a delete-all with a safety backup asks where its copy goes: the gate is
// let go while the save dialog is open, and a session change meanwhile answers
// "APP_LOCKED" with nothing deleted.
Result<JsonText> deletion_commit(Context& ctx, const DeletionInput& input);
// Needs no open session when a delete-all was interrupted, so the set-up
// screen can be reached again.
Result<JsonText> deletion_retry_cleanup(Context& ctx);

}  // namespace tavrilo::commands
