/*
 * Turns a typed recovery key into the text of a key file and saves it where the user chooses.
 * Saving runs in one direction: the typed text is stripped and checked, the file text is built in
 * memory, the destination is asked for and checked, and only then is anything written. Stripping
 * decodes UTF-8 so that pasted Unicode spaces go too, while malformed bytes stay in and make the
 * digit check fail. No state is kept between calls.
 */
#include "services/vault/recovery_key_file.h"

#include "base/file_system.h"
#include "base/secret.h"
#include "config/data_dir.h"
#include "shell/shell.h"

namespace tavrilo {

namespace {

// The byte length of the UTF-8 sequence at `i` and its scalar value (U+FFFD for
// a malformed one, which then takes one byte).
std::pair<std::size_t, char32_t> decode_at(std::string_view s, std::size_t i) {
  // Plain char may be signed, so bytes from 0x80 up would compare as negative without this cast.
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return {1, c};
  // The lead byte's high bits give the length: 0xE2 & 0xF0 is 0xE0, so 3. A stray continuation
  // byte such as 0x80 matches no pattern and gives 0.
  std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return {1, 0xFFFD};
  // The mask keeps the lead byte's payload bits, 0x0F for length 3. E2 80 89 starts as 2, becomes
  // 0x80, then 0x2009, a thin space.
  char32_t cp = c & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return {1, 0xFFFD};
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  return {len, cp};
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string strip_spaces_and_dashes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    auto [len, cp] = decode_at(text, i);
    // The original bytes are copied, not the decoded value, so a malformed byte is kept and later
    // refused as a non-digit.
    if (!is_white_space(cp) && cp != '-') out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

Result<std::string> build_recovery_key_file(std::string_view recovery_key) {
  SecretString key(strip_spaces_and_dashes(recovery_key));
  // This counts bytes, so the loop below must still refuse non-ASCII text that happens to be 64
  // bytes long.
  if (key.str().size() != 64) return ErrorKind::Validation;
  for (char c : key.str())
    if (!is_hex_digit(c)) return ErrorKind::Validation;
  std::string grouped;
  // The offsets run 0, 8, up to 56: eight groups and seven spaces, 71 characters.
  for (std::size_t i = 0; i < 64; i += 8) {
    if (i > 0) grouped.push_back(' ');
    grouped.append(key.str(), i, 8);
  }
  std::string text = "\xEF\xBB\xBF";
  for (std::string_view line : {std::string_view("مفتاح استرداد قادرلي"), std::string_view("Qaderly recovery key"),
                                std::string_view(), std::string_view(grouped), std::string_view(),
                                std::string_view("يفتح هذا المفتاح ملفاتك إذا نسيت كلمة المرور. احفظ هذا الملف على "
                                                 "فلاشة أو اطبعه، وأبعده عن هذا الجهاز وعن ملفات النسخ الاحتياطية."),
                                std::string_view("This key opens your files if you forget your password. Keep it "
                                                 "away from this computer and from your backup files.")}) {
    text.append(line);
    text.append("\r\n");
  }
  // The returned text still holds the key, so the caller has to guard it; save_recovery_key moves
  // it into a SecretString.
  wipe(grouped);
  return text;
}

Status write_recovery_key_file(const std::filesystem::path& target, std::string_view text) {
  std::filesystem::path temporary = target;
  // The suffix is added to the full name, so "key.txt" gives "key.txt.<uuid>.tmp" in the same
  // folder, and the random part keeps two saves apart.
  temporary += "." + new_uuid_v4() + ".tmp";
  return files::replace_file_whole(target, temporary, text);
}

Result<std::filesystem::path> pick_recovery_key_destination(const App& app) {
  FileDialogOptions options;
  options.proposed_name = kRecoveryKeyFileName;
  options.filters.push_back({kRecoveryKeyFilterName, {"*.txt"}});
  return single_chosen_path(app.shell->save_file_dialog(options));
}

Status save_recovery_key(const App& app, std::string_view typed,
                         const std::function<Result<std::filesystem::path>()>& choose) {
  auto built = build_recovery_key_file(typed);
  if (!built.ok()) return std::move(built).error();
  SecretString text(std::move(built).value());
  QX_ASSIGN(std::filesystem::path chosen, choose());
  // Saved over "security.json" or the database, the key file would destroy both
  // envelopes: nothing is ever written into the data folder.
  if (is_inside_data_folder(app, chosen))
    return AppError(ErrorKind::Operation, "the recovery key is never saved inside the data folder");
  // The file replaces a file of that name, never a FIFO, a socket or a device.
  QX_TRY(files::check_existing_kind(chosen, files::Kind::File));
  return write_recovery_key_file(chosen, text.str());
}

}  // namespace tavrilo
