// The data folder: where the application keeps the user's vault. It is resolved
// afresh by every command that needs it; nothing caches it.
#pragma once

#include <filesystem>
#include <optional>

#include "base/app.h"
#include "base/result.h"

namespace tavrilo {

inline constexpr const char* kDataFolderName = "TavriloVandi";

// The application folder from the environment: $XDG_DATA_HOME (when absolute)
// or ~/.local/share, joined with the application's identifier. Empty when
// neither is known.
std::optional<std::filesystem::path> application_dir_from_environment();

// Creates the data folder (mode 0700) with every missing parent and returns it.
Result<std::filesystem::path> ensure_data_dir(const App& app);

}  // namespace tavrilo
