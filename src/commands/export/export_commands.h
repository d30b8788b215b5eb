// The export commands: writing an unencrypted export into a folder the user
// picks, and showing the last one in the file manager. The page never sees the
// export's path; a token stands for it.
#pragma once

#include <optional>
#include <string>

#include "commands/args.h"
#include "commands/frame.h"
#include "db/record_fields.h"
#include "operations/export_operation.h"

namespace tavrilo::commands {

// What an export is of: one case, or everything when none.
struct ExportArgs {
  std::optional<std::string> case_id;
  std::string stamp;
};
extern const RecordLayout<ExportArgs> kExportArgsLayout;

// The gate and the session are checked before the folder dialog, the gate is
// free while it is open, and the whole export then runs under the gate again,
// refused with "APP_LOCKED" if the session changed meanwhile.
Result<JsonText> export_create(Context& ctx, const ExportArgs& args);
// Its answer as the page receives it: the token that stands for the folder, and the folder's name.
RecordFields<ExportCreated> export_result_fields();
// The token is not used up, so the same export can be shown again until the
// next export or the end of the session.
Status export_reveal(Context& ctx, const std::string& token);

}  // namespace tavrilo::commands
