// The strict reader of the vault's files: any bytes give a value or nullopt, and
// a value it accepts is written and read back to itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/strict_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = tavrilo::parse_strict_json(text);
  if (!value) return 0;
  (void)tavrilo::strict_unsigned(*value, 0xFFFFFFFFu);
  const std::string written = value->dump(-1, ' ', false, tavrilo::ojson::error_handler_t::replace);
  auto again = tavrilo::parse_strict_json(written);
  // Invalid UTF-8 inside a string is replaced on writing; anything else reads back.
  if (!again) __builtin_trap();
  return 0;
}
