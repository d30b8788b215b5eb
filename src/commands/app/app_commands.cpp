#include "commands/app/app_commands.h"

#include "shell/shell.h"
#include "state/session.h"

namespace tavrilo::commands {

// Locks without the gate, so the page can lock while another command runs. The
// page that asked already knows, so no event is sent.
Status app_lock(Context& ctx) { return lock_vault(ctx.state()); }

// Takes neither gate nor session and touches no file: answers at any time.
Reply settings_tray_available(Context& ctx) {
  return Reply::success(ctx.app.tray != nullptr && ctx.app.tray->available.load());
}

// Hands a print request for the calling window's web view to the shell; success
// means the request was accepted, nothing is reported afterwards.
Status app_print(Context& ctx) {
  if (!ctx.app.shell->print_window(ctx.call.window_label).ok()) return ErrorKind::Operation;
  return {};
}

}  // namespace tavrilo::commands
