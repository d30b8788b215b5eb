/*
 * Reads, writes and repairs the vault's security header. Reading goes from bytes to strict JSON to
 * a record, and accepts either an object with named members or an array in fixed order; writing
 * goes back through field tables and produces the object form only. Replacement moves the live
 * file to a "previous" name before the new one takes its place, and the repair decides from which
 * of the two names exist whether to undo or finish. Writer and repair therefore have to agree on
 * those names, and the repair must run only while no write is in progress.
 */
#include "services/vault/security_file.h"

#include <array>
#include <string_view>

#include "base/file_system.h"
#include "base/stored_json.h"
#include "base/strict_json.h"

namespace tavrilo {

namespace fs = std::filesystem;

namespace {

// The order is part of the format: an index here is also the element's position in the array form
// and its slot in security_file_from_json.
constexpr std::array<std::string_view, 7> kMembers = {"version",     "salt",
                                                      "memory_kib",  "iterations",
                                                      "parallelism", "password_envelope",
                                                      "recovery_envelope"};

AppError format_error(std::string_view what) { return AppError::json("security file: " + std::string(what)); }

Result<std::string> read_text(const ojson& v, std::string_view member) {
  if (!v.is_string()) return format_error(std::string(member) + " is not a string");
  return v.get<std::string>();
}

Result<std::uint32_t> read_u32(const ojson& v, std::string_view member) {
  // The bound is the largest 32-bit value, so the cast below cannot cut anything off.
  auto n = strict_unsigned(v, 0xFFFFFFFFu);
  if (!n) return format_error(std::string(member) + " is not an unsigned 32-bit integer");
  return static_cast<std::uint32_t>(*n);
}

// Accepts [nonce, ciphertext] or an object with exactly those two members in either order. Both
// forms end in the same two pointers, so the string checks are written once.
Result<Envelope> read_envelope(const ojson& v, std::string_view member) {
  const ojson* nonce = nullptr;
  const ojson* ciphertext = nullptr;
  if (v.is_array()) {
    if (v.size() != 2) return format_error(std::string(member) + " must have two elements");
    nonce = &v[0];
    ciphertext = &v[1];
  } else if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it.key() == "nonce") {
        nonce = &it.value();
      } else if (it.key() == "ciphertext") {
        ciphertext = &it.value();
      } else {
        return format_error("unknown member " + it.key() + " in " + std::string(member));
      }
    }
    if (nonce == nullptr || ciphertext == nullptr) return format_error(std::string(member) + " is incomplete");
  } else {
    return format_error(std::string(member) + " is not an envelope");
  }
  Envelope e;
  // Only the JSON type is checked here; the text is kept as it stands, without decoding it or
  // checking its length.
  QX_ASSIGN(e.nonce, read_text(*nonce, "nonce"));
  QX_ASSIGN(e.ciphertext, read_text(*ciphertext, "ciphertext"));
  return e;
}

}  // namespace

Result<SecurityFile> security_file_from_json(const ojson& value) {
  // The braces set every slot to null, which is how a member missing from the object form is
  // noticed below.
  std::array<const ojson*, kMembers.size()> slot{};
  if (value.is_array()) {
    if (value.size() != kMembers.size()) return format_error("array form must have seven elements");
    for (std::size_t i = 0; i < kMembers.size(); ++i) slot[i] = &value[i];
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      // Finds the member's position by name: "iterations" stops at 3, and an unknown name runs to
      // 7, the size of the list.
      std::size_t i = 0;
      while (i < kMembers.size() && kMembers[i] != it.key()) ++i;
      if (i == kMembers.size()) return format_error("unknown member " + it.key());
      slot[i] = &it.value();
    }
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
      if (slot[i] == nullptr) return format_error("missing member " + std::string(kMembers[i]));
    }
  } else {
    return format_error("not an object");
  }
  SecurityFile f;
  // From here both forms are read alike through the slots, all of them non-null by now. The first
  // field that fails ends the read, so no partly filled record is returned.
  auto version = strict_unsigned(*slot[0], 255);
  if (!version) return format_error("version is not an unsigned 8-bit integer");
  f.version = static_cast<std::uint8_t>(*version);
  QX_ASSIGN(f.salt, read_text(*slot[1], "salt"));
  QX_ASSIGN(f.memory_kib, read_u32(*slot[2], "memory_kib"));
  QX_ASSIGN(f.iterations, read_u32(*slot[3], "iterations"));
  QX_ASSIGN(f.parallelism, read_u32(*slot[4], "parallelism"));
  QX_ASSIGN(f.password_envelope, read_envelope(*slot[5], "password_envelope"));
  QX_ASSIGN(f.recovery_envelope, read_envelope(*slot[6], "recovery_envelope"));
  return f;
}

Result<SecurityFile> parse_security_file(std::string_view text) {
  auto value = parse_strict_json(text);
  if (!value) return format_error("not strict JSON");
  return security_file_from_json(*value);
}

Result<SecurityFile> read_security_file(const fs::path& path) {
  // The limit passed is 1,048,576 bytes (1 MiB), far more than a header of seven members needs.
  QX_ASSIGN(std::string text, files::read_file(path, 1u << 20));
  return parse_security_file(text);
}

namespace {

// Table order is output order, so moving an entry changes the bytes written.
constexpr StoredField<Envelope> kEnvelopeFields[] = {
    {"nonce", &Envelope::nonce},
    {"ciphertext", &Envelope::ciphertext},
};

// These names must match kMembers, or the strict reader would refuse what the writer produced. The
// unary plus turns each captureless lambda into a plain function pointer, which lets the nested
// envelopes sit in the same table as the plain members.
constexpr StoredField<SecurityFile> kSecurityFileFields[] = {
    {"version", &SecurityFile::version},
    {"salt", &SecurityFile::salt},
    {"memory_kib", &SecurityFile::memory_kib},
    {"iterations", &SecurityFile::iterations},
    {"parallelism", &SecurityFile::parallelism},
    {"password_envelope",
     +[](const SecurityFile& f) { return stored_object<Envelope>(kEnvelopeFields, f.password_envelope); }},
    {"recovery_envelope",
     +[](const SecurityFile& f) { return stored_object<Envelope>(kEnvelopeFields, f.recovery_envelope); }},
};

}  // namespace

ojson security_file_to_json(const SecurityFile& file) {
  return stored_object<SecurityFile>(kSecurityFileFields, file);
}

Result<std::string> serialize_security_file(const SecurityFile& file) {
  try {
    // Two spaces per level, ": " after each key, no newline at the end.
    return security_file_to_json(file).dump(2);
  } catch (const ojson::exception& e) {
    // Dumping throws on a string that is not valid UTF-8; the exception is turned into an error
    // result here.
    return AppError::json(e.what());
  }
}

// The order matters for what a crash leaves behind: until step 6 the old file is
// in place; between 6 and 7 only "security.previous" holds it, and the repair
// puts it back; after 7 the new file is in place and the repair drops the old one.
Status write_security_file(const fs::path& target, const SecurityFile& file) {
  // For "security.json" this gives "security.write-<uuid>.tmp" in the same folder. The repair
  // recognises leftovers by that "write-" prefix and ".tmp" ending, so change both together.
  const fs::path temporary = files::with_extension(target, "write-" + new_uuid_v4() + ".tmp");
  QX_ASSIGN(std::string bytes, serialize_security_file(file));
  const fs::path previous = files::with_extension(target, "previous");
  // Drops the temporary and passes on the error that stopped the write; a failed removal is
  // ignored so that it cannot hide that error.
  auto failed = [&](AppError e) -> Status {
    (void)files::remove_file(temporary);
    return e;
  };
  // The new content is complete under its own name before the live file is touched, so a failure
  // here leaves the old header in place.
  if (Status s = files::write_file(temporary, bytes, files::Create::Truncate); !s.ok()) return failed(s.error());
  if (files::exists(previous)) {
    if (Status s = files::remove_file(previous); !s.ok()) return failed(s.error());
  }
  if (files::exists(target)) {
    if (Status s = files::rename(target, previous); !s.ok()) return failed(s.error());
  }
  if (Status s = files::rename(temporary, target); !s.ok()) {
    // The live name is empty at this point if there was an old file, so that file is moved back at
    // once instead of waiting for the next repair.
    if (files::exists(previous)) (void)files::rename(previous, target);
    return failed(s.error());
  }
  // The folder is flushed so the new name survives a power cut before the old
  // copy is dropped; if the flush fails the old copy stays for the repair.
  if (Status s = files::sync_dir(target.parent_path()); !s.ok()) return {};
  (void)files::remove_file(previous);
  return {};
}

// With only the live file, or with neither file, there is nothing to restore and just the
// temporaries are cleared.
Status repair_security_file(const fs::path& target) {
  const fs::path previous = files::with_extension(target, "previous");
  const bool have_target = files::exists(target);
  const bool have_previous = files::exists(previous);
  // Both names exist once the new file has been moved into place but the old copy was not dropped,
  // so the live file is the newer one and wins.
  if (have_target && have_previous) {
    (void)files::remove_file(previous);
  } else if (!have_target && have_previous) {
    // Only the old copy is left: the replacement stopped between its two renames and is undone.
    // This is the one step whose failure is reported, since without it there is no live header.
    QX_TRY(files::rename(previous, target));
    (void)files::sync_dir(target.parent_path());
  }
  // No write is in progress while the caller holds the vault-files lock, so any
  // temporary of the writer is a crash's leftover: it never holds the only copy
  // of a header (the live file or "security.previous" does).
  const std::string stem = target.stem().string() + ".write-";
  // Clearing leftovers is optional, so a folder that cannot be listed does not fail the repair.
  if (auto names = files::list_dir(target.parent_path()); names.ok()) {
    for (const std::string& name : names.value()) {
      // The length test asks for at least one character between prefix and ending:
      // "security.write-" is 15 long and ".tmp" 4, so a match has 20 or more. "security.tmp" and
      // "security.restore.tmp" lack the prefix and stay for the journal.
      if (name.size() > stem.size() + 4 && name.starts_with(stem) && name.ends_with(".tmp"))
        (void)files::remove_file(target.parent_path() / name);
    }
  }
  return {};
}

}  // namespace tavrilo
