#include "commands/app/app_commands.h"

#include "commands/support.h"
#include "shell/shell.h"
#include "state/session.h"

namespace tavrilo::commands {

// Locks without the gate, so the page can lock while another command runs. The
// page that asked already knows, so no event is sent.
Reply app_lock(const App& app, Call&) { return to_reply(lock_vault(*app.state)); }

// Takes neither gate nor session and touches no file: answers at any time.
Reply settings_tray_available(const App& app, Call&) {
  return Reply::success(app.tray != nullptr && app.tray->available.load());
}

// Hands a print request for the calling window's web view to the shell; success
// means the request was accepted, nothing is reported afterwards.
Reply app_print(const App& app, Call& call) {
  if (!app.shell->print_window(call.window_label).ok()) return error_reply(ErrorKind::Operation);
  return Reply::success();
}

}  // namespace tavrilo::commands
