// The vault's life: status, first-run set-up, unlock, recovery, password change
// and recovery-key replacement. The command handlers take the operation gate and
// call these bodies; each body takes the vault-files lock itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "base/app.h"
#include "base/result.h"
#include "base/secret.h"
#include "config/data_dir.h"
#include "db/record_description.h"
#include "services/vault/security_file.h"

namespace tavrilo {

struct AppSettings;

struct VaultPaths {
  std::filesystem::path security;
  std::filesystem::path database;
};
// Makes the data folder when it is missing; the files need not exist.
Result<VaultPaths> resolve_vault_paths(const App& app);

enum class VaultState { Empty, Locked, Unlocked, Incomplete, Interrupted };
// The page's names of the states, in the enum's order.
inline constexpr std::string_view kVaultStates[] = {"EMPTY", "LOCKED", "UNLOCKED", "INCOMPLETE", "INTERRUPTED"};
inline constexpr ValueList kVaultStateList{"VaultState", kVaultStates};
std::string_view vault_state_text(VaultState state);

struct VaultStatus {
  bool initialized = false;
  bool unlocked = false;
  VaultState state = VaultState::Empty;
};

struct InitializeInput {
  SecretString password;
  std::string full_name;
  std::string language;
  std::uint32_t lock_timeout_minutes = 15;
};

inline constexpr std::size_t kMinPasswordCharacters = 12;
// Unicode scalar values of a UTF-8 text.
std::size_t count_characters(std::string_view text);
bool password_long_enough(std::string_view password);

// The order every command that reads or changes the vault's files follows:
// vault-files lock, data folder, journal replay, security-file repair, read.
struct VaultFiles {
  std::unique_lock<std::mutex> lock;
  std::filesystem::path data_dir;
  std::filesystem::path security;
  std::filesystem::path database;
  SecurityFile header;
};
Result<VaultFiles> open_vault_files(const App& app);

Result<VaultStatus> get_vault_status(const App& app);
// Whether an entry of the data folder with this name is part of a vault.
bool is_vault_entry_name(std::string_view name);
// True when the data folder already holds anything of a vault.
Result<bool> data_dir_has_vault_files(const std::filesystem::path& data_dir);
// True when the data folder's only vault entries are what a first-run set-up
// writes before its journal exists (the two temporaries and the database's side
// files). Nothing in them was ever handed to the user: the recovery key is shown
// only after the set-up committed.
Result<bool> holds_only_setup_leftovers(const std::filesystem::path& data_dir);
Result<std::string> initialize_vault(const App& app, const InitializeInput& input);
// `settings_read` receives the settings as soon as the unlock has read them
// (the command hands them to the tray), before the session starts.
Status unlock_vault(const App& app, std::string_view password,
                    const std::function<void(const AppSettings&)>& settings_read);

Status recover_access(const App& app, std::string_view recovery_key, std::string_view new_password);
Status change_password(const App& app, std::string_view current_password, std::string_view new_password);
Result<std::string> replace_recovery_key(const App& app, std::string_view current_password);

}  // namespace tavrilo
