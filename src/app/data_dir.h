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

// Whether a destination the user chose lies inside the data folder (or is the
// folder itself), once the links in the part of it that exists are resolved: a
// file written there could replace the vault's own. Commands that write where
// the user says (the recovery-key file, export, the support bundle) refuse such a
// destination. True too when the data folder is unknown.
bool is_inside_data_folder(const App& app, const std::filesystem::path& destination);

// Makes the data folder and every folder in it private to the user (0700) and
// every file in it 0600, as the program creates them; an older folder or one
// copied in by hand may be looser. Links are neither followed nor changed.
void tighten_data_folder_modes(const std::filesystem::path& data_dir);

}  // namespace tavrilo
