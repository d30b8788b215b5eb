// The data folder and the two fixed files of the vault in it. Every vault command
// resolves these for itself when it runs; nothing caches them.
#pragma once

#include <filesystem>
#include <optional>

#include "app/app.h"
#include "app/result.h"

namespace tavrilo {

inline constexpr const char* kAppIdentifier = "com.tavrilo.vandi";
inline constexpr const char* kDataFolderName = "TavriloVandi";
inline constexpr const char* kSecurityFileName = "security.json";
inline constexpr const char* kDatabaseFileName = "tavrilo.sqlite";

struct VaultPaths {
  std::filesystem::path security;
  std::filesystem::path database;
};

// The application folder from the environment: $XDG_DATA_HOME (when absolute)
// or ~/.local/share, joined with the identifier. Empty when neither is known.
std::optional<std::filesystem::path> application_dir_from_environment();

// Creates the data folder (mode 0700) with every missing parent and returns it.
Result<std::filesystem::path> ensure_data_dir(const App& app);
Result<VaultPaths> resolve_vault_paths(const App& app);

// Whether a folder the user chose for data leaving the vault (an export, a
// support bundle, a recovery-key file) is the data folder or lies inside it, so
// nothing is ever written over or among the vault's own files. Both are resolved
// to canonical absolute paths (links followed) and compared component by
// component. `Io` when either cannot be resolved (a folder that does not exist).
Result<bool> is_inside_data_dir(const std::filesystem::path& data_dir, const std::filesystem::path& folder);

}  // namespace tavrilo
