// The dashboard's summary: its row holds the gate across all four reads, so
// the lists describe one state of the data.
#pragma once

#include <string>

#include "base/json_text.h"
#include "commands/frame.h"

namespace tavrilo::commands {

Result<JsonText> dashboard_get_summary(Context& ctx, const std::string& today);

}  // namespace tavrilo::commands
