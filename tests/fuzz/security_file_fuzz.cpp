// "security.json": any bytes give a record or a format error; a record read is
// written in the pretty form and reads back equal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/vault/crypto.h"
#include "services/vault/security_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto file = tavrilo::parse_security_file(text);
  if (!file.ok()) return 0;
  (void)tavrilo::costs_within_file_bounds(file.value().memory_kib, file.value().iterations,
                                          file.value().parallelism);
  (void)tavrilo::base64_decode(file.value().salt);
  auto written = tavrilo::serialize_security_file(file.value());
  if (!written.ok()) return 0;  // a text that is no UTF-8 cannot be written
  auto again = tavrilo::parse_security_file(written.value());
  if (!again.ok() || !(again.value() == file.value())) __builtin_trap();
  return 0;
}
