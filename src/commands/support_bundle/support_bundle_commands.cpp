/*
 * Asks for a destination with the gate released, then saves the bundle there; a failed pick
 * returns before anything is saved.
 */
#include "commands/support_bundle/support_bundle_commands.h"

#include "services/support_bundle.h"

namespace tavrilo::commands {

namespace fs = std::filesystem;

Status support_bundle_save(Context& ctx, const std::string& filter_label) {
  QX_ASSIGN(fs::path destination,
            ctx.with_gate_free([&] { return pick_support_bundle_destination(ctx.app, filter_label); }));
  return save_support_bundle(ctx.app, destination, ctx.generation());
}

}  // namespace tavrilo::commands
