/*
 * Writes an export into a folder the user picks and later shows it again. What joins the two
 * commands is a token: create_export returns it, and export_folder_to_reveal turns it back into a
 * folder.
 */
#include "commands/export/export_commands.h"

#include "db/record_fields.h"
#include "operations/export_operation.h"
#include "shell/shell.h"

namespace tavrilo::commands {

namespace fs = std::filesystem;

namespace {

// The native dialog for one folder, with nothing of the application's own in it.
Result<fs::path> pick_export_folder(const App& app) {
  return single_chosen_path(app.shell->pick_folder_dialog(FileDialogOptions{}));
}

// Serves both the answer's encoding and its description, so the two keep the same keys.
constexpr RecordField<ExportCreated> kExportResultFields[] = {
    {"token", -1, &ExportCreated::token},
    {"folderName", -1, &ExportCreated::folder_name},
};

}  // namespace

RecordFields<ExportCreated> export_result_fields() { return kExportResultFields; }

const RecordLayout<ExportArgs> kExportArgsLayout{
    "ExportArgs",
    {
        field::optional_text("caseId", &ExportArgs::case_id),
        field::text("stamp", &ExportArgs::stamp),
    }};

Result<JsonText> export_create(Context& ctx, const ExportArgs& args) {
  const App& app = ctx.app;
  QX_ASSIGN(fs::path picked, ctx.with_gate_free([&] { return pick_export_folder(app); }));
  // Reached only with a picked folder and an unchanged session, since with_gate_free ends the
  // command otherwise.
  QX_ASSIGN(ExportCreated created, create_export(app, picked, args.case_id, args.stamp, ctx.generation()));
  return record_text(kExportResultFields, created);
}

Status export_reveal(Context& ctx, const std::string& token) {
  QX_ASSIGN(fs::path folder, export_folder_to_reveal(ctx.app, token));
  // The shell's own error is replaced by a plain Operation error.
  if (Status shown = ctx.app.shell->reveal_path(folder); !shown.ok()) return ErrorKind::Operation;
  return {};
}

}  // namespace tavrilo::commands
