#include "commands/export/export_commands.h"

#include "commands/support.h"
#include "operations/export_operation.h"
#include "shell/shell.h"

namespace tavrilo::commands {

namespace {

namespace fs = std::filesystem;

// The native dialog for one folder, with nothing of the application's own in it.
Result<fs::path> pick_export_folder(const App& app) {
  const DialogAnswer answer = app.shell->pick_folder_dialog(FileDialogOptions{});
  if (answer.kind == DialogAnswer::Kind::Cancelled) return ErrorKind::Cancelled;
  if (answer.kind != DialogAnswer::Kind::Chosen || answer.paths.size() != 1) return ErrorKind::Operation;
  return answer.paths[0];
}

Result<ojson> perform_export(const App& app, const fs::path& picked, const std::optional<std::string>& case_id,
                             const std::string& stamp, std::uint64_t generation) {
  QX_ASSIGN(OperationGuard gate, resume_async(*app.state, AsyncStart{generation}));
  QX_ASSIGN(ExportCreated created, create_export(app, picked, case_id, stamp, generation));
  ojson result = ojson::object();
  result["token"] = std::move(created.token);
  result["folderName"] = std::move(created.folder_name);
  return result;
}

}  // namespace

// Asynchronous: the gate and the session are checked before the folder dialog,
// the gate is free while it is open, and the whole export then runs under the
// gate again, refused with "APP_LOCKED" if the session changed meanwhile.
Reply export_create(const App& app, Call& call) {
  Args a(call);
  auto case_id = a.optional_text("caseId");
  auto stamp = a.text("stamp");
  QX_ARGS_OK(a);
  AppState& state = *app.state;
  std::uint64_t generation = 0;
  {
    auto gate = state.begin_operation();
    if (!gate.ok()) return error_reply(gate.error());
    auto key = state.require_unlocked();  // proves a session; wiped at once
    if (!key.ok()) return error_reply(key.error());
    generation = state.current_generation();
  }
  auto picked = pick_export_folder(app);
  if (!picked.ok()) return error_reply(picked.error());
  return to_reply(perform_export(app, *picked, *case_id, *stamp, generation));
}

// Asynchronous like its sibling; the token is not used up, so the same export
// can be shown again until the next export or the end of the session.
Reply export_reveal(const App& app, Call& call) {
  Args a(call);
  auto token = a.text("token");
  QX_ARGS_OK(a);
  AppState& state = *app.state;
  const AsyncStart start{state.current_generation()};
  auto gate = resume_async(state, start);
  if (!gate.ok()) return error_reply(gate.error());
  auto folder = export_folder_to_reveal(app, *token);
  if (!folder.ok()) return error_reply(folder.error());
  if (Status shown = app.shell->reveal_path(*folder); !shown.ok()) return error_reply(ErrorKind::Operation);
  return Reply::success();
}

}  // namespace tavrilo::commands
