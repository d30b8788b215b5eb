// Reading one call's JSON text (a message of the page, a line of the command
// runner) and wiping what a call leaves behind: passwords and recovery keys travel
// as strings in these texts, in their arguments and in the replies that say so.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "dispatch/call.h"

namespace tavrilo {

// Far deeper than anything the page sends, and shallow enough for everything that
// walks a value recursively (copies, writing) on a command thread's stack.
inline constexpr std::size_t kMaxCallDepth = 128;
// One call's text; a lawyer's longest note is a small fraction of this.
inline constexpr std::size_t kMaxCallBytes = std::size_t{64} << 20;

// One JSON value with only white space after it (a NUL byte is no white space),
// objects as sorted maps where the last of two equal keys wins, at most
// kMaxCallBytes long and kMaxCallDepth deep. Otherwise the text that says why.
std::variant<ajson, std::string> read_call_json(std::string_view text);

// Overwrites every string in a value with zeros and empties it, keys excepted;
// without recursion, so no depth can exhaust the stack.
void wipe_strings(ajson& value);
void wipe_strings(ojson& value);

// The reply's wire text (a text answer moved out of the reply); a reply that
// holds a secret has its own strings wiped once its text is written, and the
// wire text says so, for its sender to wipe once sent.
WireReply take_wire(Reply& reply);

}  // namespace tavrilo
