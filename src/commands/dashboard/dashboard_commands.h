// Handler of dashboard_get_summary: reads "today", takes the operation gate for
// all four reads, so the lists describe one state of the data.
#pragma once

#include "base/app.h"
#include "dispatch/call.h"

namespace tavrilo::commands {

Reply dashboard_get_summary(const App& app, Call& call);

}  // namespace tavrilo::commands
