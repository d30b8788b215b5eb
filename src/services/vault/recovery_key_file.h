// The recovery-key text file the user saves beside printing it: a byte-order
// mark, CR LF line ends, the two title lines, the key in eight groups and the
// two lines of advice.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/app.h"
#include "base/result.h"

namespace tavrilo {

inline constexpr const char* kRecoveryKeyFileName = "مفتاح-استرداد-قادرلي.txt";
inline constexpr const char* kRecoveryKeyFilterName = "نص (Text)";

// Removes every Unicode white-space character and every "-".
std::string strip_spaces_and_dashes(std::string_view text);

// The file's exact bytes for a key typed in any grouping; "VALIDATION_FAILED"
// unless 64 hexadecimal digits (either case, ASCII only) remain.
Result<std::string> build_recovery_key_file(std::string_view recovery_key);

// Replaces the target whole: a temporary beside it, flushed, renamed over it, so
// a failed write never destroys a file that was already there.
Status write_recovery_key_file(const std::filesystem::path& target, std::string_view text);

// The save dialog: the key file's name proposed, one filter for *.txt.
// "OPERATION_CANCELLED" or "OPERATION_FAILED" (not one file).
Result<std::filesystem::path> pick_recovery_key_destination(const App& app);

// Saves the key typed in any grouping: the file is built first (so a key that
// is not one is refused before any dialog), then `choose` gives the target (the
// caller shows the dialog with the gate free there), which may lie neither
// inside the data folder (saved over "security.json" or the database it would
// destroy both envelopes) nor be anything but a file when it exists.
Status save_recovery_key(const App& app, std::string_view typed,
                         const std::function<Result<std::filesystem::path>()>& choose);

}  // namespace tavrilo
