// The support bundle: a ZIP file of a few installation facts and the sanitized
// extracts of the local logs, for the user to pass on to whoever helps them.
// It never holds the database, documents, backups, keys, passwords, paths, names
// or record content, and nothing is ever sent anywhere.
//
// Entries, always in this order, each Deflate at level 6, dated 1980-01-01 00:00
// whatever the time, mode 0600: "README.txt" (fixed bilingual text), "system.json"
// (sorted, indented), "logs/01.log" ... (at most 14, oldest first) and
// "recent-codes.log" (the newest 200 failure lines).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app.h"
#include "base/result.h"
#include "repositories/settings_repository.h"

namespace tavrilo {

inline constexpr const char* kSupportBundleFileName = "qaderly-support.zip";

// The README's exact bytes: a byte-order mark and twelve CR LF lines.
std::string_view support_bundle_readme();

// The longest leading part made only of ASCII digits and dots.
std::string_view take_leading_digits_and_dots(std::string_view text);
// "major.minor.build" from a kernel release text ("6.1.0-18-amd64" gives 6.1.0):
// exactly three parts of 1 to 5 digits, else nothing.
std::optional<std::string> os_version_from_release(std::string_view release);
// The running kernel's version (uname), or nothing when it is not known.
std::optional<std::string> os_version();

// "system.json": the version, the architecture, "linux", the OS version, the
// schema version and only the language and theme (known values, else null).
std::string support_system_json(const AppSettings& settings, std::int64_t schema_version,
                                 const std::optional<std::string>& os_version);

// The whole archive in memory. The logs come from the data folder's "logs".
Result<std::string> write_support_bundle(const std::filesystem::path& data_dir, const AppSettings& settings,
                                         std::int64_t schema_version, std::optional<std::string> os_version);

// The name the bundle is written under: kept when its extension is "zip" in any
// case, else its last extension replaced by (or, without one, given) "zip".
std::filesystem::path support_bundle_path(const std::filesystem::path& destination);

// Writes the archive as a new file outside the data folder, flushed with its
// folder. "VALIDATION_FAILED" for a destination without a folder or one inside
// the data folder; an existing file is refused and left untouched; a failed
// write leaves no file behind.
Status write_bundle_file(const std::filesystem::path& data_dir, const std::filesystem::path& destination,
                         std::string_view bytes);

// The save dialog: "qaderly-support.zip" proposed, one filter of the page's
// label for *.zip. "OPERATION_CANCELLED" or "OPERATION_FAILED" (not a file).
// Shown with the gate free.
Result<std::filesystem::path> pick_support_bundle_destination(const App& app, const std::string& filter_label);

// Gathers the facts from the unlocked vault, builds the archive and writes it
// to `destination`, under the gate taken again after the dialog.
// "VAULT_INTERRUPTED" while a vault operation is left unfinished; a lock, or a
// session other than `generation`, while the archive was built: "APP_LOCKED"
// and nothing is written.
Status save_support_bundle(const App& app, const std::filesystem::path& destination, std::uint64_t generation);

}  // namespace tavrilo
