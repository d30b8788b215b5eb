// Vaults made the way the page makes them, for tests of the vault commands.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/secret.h"
#include "support/harness.h"

namespace tavrilo::testing {

inline constexpr const char* kPassword = "correct horse battery";

// app_initialize through the dispatcher; returns the recovery key (fails the test otherwise).
std::string init_vault(Harness& h, const std::string& password = kPassword, const std::string& language = "ar",
                       const std::string& full_name = "Mona Adel");

// The data key, opened from the data folder's security file with the password.
DataKey data_key_of(const std::filesystem::path& data_dir, const std::string& password = kPassword);

// Copies a folder's content (recursively) into another folder.
void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);

// The entries of a data folder, as names_in gives them, without the "logs"
// folder the back end writes from its start.
std::vector<std::string> vault_entries(const std::filesystem::path& data_dir, bool recursive = false);

// app_unlock through the dispatcher: "" when it unlocked, else the error code.
std::string unlock_code(Harness& h, const std::string& password = kPassword);

// The vault state text of app_get_status ("" when the call failed).
std::string vault_state(Harness& h);

}  // namespace tavrilo::testing
