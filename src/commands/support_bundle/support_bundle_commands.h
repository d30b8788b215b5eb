// The support-bundle command: the user picks a new file in the save dialog, and
// the bundle (services/support_bundle.h) is built from the open vault and written there.
#pragma once

#include <cstdint>
#include <filesystem>

#include "base/app.h"
#include "dispatch/call.h"
#include "base/result.h"

namespace tavrilo::commands {

// Asynchronous: the gate is free while the dialog is open; the work takes it
// again and gives up with "APP_LOCKED" when the session changed meanwhile.
Reply support_bundle_save(const App& app, Call& call);

// The save dialog: "qaderly-support.zip" proposed, one filter of the page's
// label for *.zip. "OPERATION_CANCELLED" or "OPERATION_FAILED" (not a file).
Result<std::filesystem::path> pick_support_bundle_destination(const App& app, const std::string& filter_label);

// Gathers the facts from the unlocked vault, builds the archive and writes it.
// Called under the gate, with the generation captured before the dialog.
Status create_support_bundle(const App& app, std::uint64_t generation, const std::filesystem::path& destination);

}  // namespace tavrilo::commands
