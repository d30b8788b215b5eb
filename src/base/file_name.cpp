/*
 * Decides whether a text can serve as a single file name, and recognises names built around a
 * UUID. is_safe_file_name decodes the name once to check its encoding and characters, then tests
 * the part before the first dot against the reserved device names. The UUID tests look at plain
 * bytes and accept exactly one spelling. Nothing here touches the disk or keeps state.
 */
#include "base/file_name.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <string>

namespace tavrilo {

namespace {

// The device names that Windows reserves whatever the extension.
bool is_reserved_device(std::string_view stem) {
  // A name such as ".con" has nothing before its first dot and is not a device name.
  if (stem.empty()) return false;
  // Full Unicode upper-casing, as the file systems that reserve these names compare them.
  std::u16string utf16(stem.size() * 2 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t len16 = 0;
  u_strFromUTF8(reinterpret_cast<UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()), &len16, stem.data(),
                static_cast<int32_t>(stem.size()), &status);
  if (U_FAILURE(status)) return false;
  // Upper-casing can lengthen a text, at most to three times its units ("ß" becomes "SS"), so the
  // buffer is sized for the worst case.
  std::u16string upper(static_cast<std::size_t>(len16) * 3 + 4, u'\0');
  int32_t upper_len = u_strToUpper(reinterpret_cast<UChar*>(upper.data()), static_cast<int32_t>(upper.size()),
                                   reinterpret_cast<const UChar*>(utf16.data()), len16, "", &status);
  if (U_FAILURE(status)) return false;
  upper.resize(static_cast<std::size_t>(upper_len));
  static const std::array<std::u16string_view, 4> kPlain = {u"CON", u"PRN", u"AUX", u"NUL"};
  for (auto name : kPlain)
    if (upper == name) return true;
  // Exactly four units: "com1" is reserved, while "COM0" and "COM10" are not.
  if (upper.size() == 4 && (upper.starts_with(u"COM") || upper.starts_with(u"LPT")) && upper[3] >= u'1' &&
      upper[3] <= u'9')
    return true;
  return false;
}

}  // namespace

bool is_safe_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.back() == ' ' || name.back() == '.') return false;
  const auto* s = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<int32_t>(name.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    // Moves i past the whole character and sets c negative for a malformed or cut-off sequence.
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;  // not UTF-8
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return false;
      default:
        break;
    }
  }
  // Cuts at the first dot, so "nul.tar.gz" is tested as "nul". Without a dot, find returns npos
  // and the whole name is tested.
  return !is_reserved_device(name.substr(0, name.find('.')));
}

bool is_uuid_text(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // The groups are 8-4-4-4-12 digits long. Upper-case digits are refused, and the version digit
    // is not looked at.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool is_uuid_name(std::string_view name, std::string_view prefix, std::string_view suffix) {
  // The exact length comes first: it keeps prefix and suffix from overlapping and makes the substr
  // valid. A prefix of 5 and a suffix of 4 bytes need a name of 45.
  return name.size() == prefix.size() + 36 + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix) &&
         is_uuid_text(name.substr(prefix.size(), 36));
}

}  // namespace tavrilo
