// The one rule for a single file name inside a folder the application manages
// (the attachment store, an export's documents, a backup's entries): a name
// that every file system the office may copy it to accepts as it is.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrilo {

// One file-name component on the file systems the data folder lives on: no
// name this program writes into a managed folder is longer.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// Not empty, not "." or "..", valid UTF-8 without control characters, none of
// \ / : * ? " < > |, no trailing blank or dot, and not a reserved device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, whatever follows the first dot).
bool is_safe_file_name(std::string_view name);

// A lower-case hyphenated UUID text of 36 characters, as new_uuid_v4 makes it.
bool is_uuid_text(std::string_view text);
// "<prefix><uuid><suffix>" exactly: how the program's own temporaries and
// notes are told from anything else in a folder.
bool is_uuid_name(std::string_view name, std::string_view prefix, std::string_view suffix);

}  // namespace tavrilo
