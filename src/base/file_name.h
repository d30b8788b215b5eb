// Whether a text may serve as one file name inside a folder the program manages
// (the attachment store, an export): no separators, no control characters, none
// of the characters and device names that Windows refuses, so a name that passes
// is the same single name on every system a copy of the files may travel to.
#pragma once

#include <string_view>

namespace tavrilo {

bool is_safe_file_name(std::string_view name);

}  // namespace tavrilo
