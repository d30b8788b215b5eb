// The attachment commands: choosing a file in the native dialog, adding it to
// the store, listing, updating, opening, revealing and removing.
#pragma once

#include <string>

#include "base/json_text.h"
#include "commands/args.h"
#include "commands/frame.h"
#include "db/record_fields.h"
#include "repositories/document_repository.h"
#include "services/attachment_service.h"

namespace tavrilo::commands {

extern const RecordLayout<AttachmentInput> kAttachmentInputLayout;
extern const RecordLayout<AttachmentUpdateInput> kAttachmentUpdateInputLayout;
extern const RecordLayout<AttachmentFilter> kAttachmentListInputLayout;

// Only the session is checked before the dialog, which runs with the gate
// free; the gate is taken once it has closed, and a session that started or
// ended meanwhile refuses the pick.
Result<JsonText> attachment_select_source(Context& ctx);
// Its answer as the page receives it: the token that stands for the file, and the file's name.
RecordFields<AttachmentSource> attachment_source_fields();
Reply attachment_add(Context& ctx, const AttachmentInput& input);
Result<JsonText> attachment_update(Context& ctx, const AttachmentUpdateInput& input);
Status attachment_open(Context& ctx, const std::string& id);
Status attachment_reveal(Context& ctx, const std::string& id);
Status attachment_remove(Context& ctx, const std::string& id);

}  // namespace tavrilo::commands
