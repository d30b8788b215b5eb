// Handlers of the two-phase deletion: the preview, the commit (with the optional
// safety backup) and the retry of file removals left over, with the decoders of
// their arguments and the encoders of their answers.
#pragma once

#include "base/app.h"
#include "commands/args.h"
#include "dispatch/call.h"
#include "services/deletion_service.h"

namespace tavrilo::commands {

// A target as the page sends it: {"kind":"client","id":…}, {"kind":"case","id":…},
// {"kind":"all"}, or the array forms ["client", id], ["case", id], ["all"].
Decoded<DeletionTarget> decode_deletion_target(const ajson& v);
Decoded<DeletionInput> decode_deletion_input(const ajson& v);

ojson serialize_deletion_preview(const DeletionPreview& preview);
ojson serialize_deletion_commit_result(const DeletionCommitResult& result);

Reply deletion_preview(const App& app, Call& call);
Reply deletion_commit(const App& app, Call& call);
Reply deletion_retry_cleanup(const App& app, Call& call);

}  // namespace tavrilo::commands
