// Handlers of the finance commands: the fee agreement of a case, its payments,
// the office's expenses and the two summaries. Each reads its one argument, takes
// the operation gate, runs the form's check (services/finance_service.h; it needs
// no vault, so a bad amount or date is answered even while locked), then hands
// the work to the service on a vault connection of its own.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

Reply fee_agreement_save(const App& app, Call& call);
Reply payment_save(const App& app, Call& call);
Reply payment_list(const App& app, Call& call);
Reply payment_delete(const App& app, Call& call);
Reply expense_save(const App& app, Call& call);
Reply expense_list(const App& app, Call& call);
Reply expense_delete(const App& app, Call& call);
Reply finance_case_summary(const App& app, Call& call);
Reply finance_client_summary(const App& app, Call& call);

}  // namespace tavrilo::commands
