// The unencrypted export: the office's records (or one case's) as 13 CSV files,
// a copy of every attached document and a manifest of SHA-256 digests, written
// into a new folder inside a folder the user picked.
//
// An export is made whole or not at all. Everything is written into a hidden
// staging folder beside the final one; only when every file has been written,
// read back and hashed, all of it flushed to disk, and the manifest is on disk
// too, does the staging folder take the final name, by one rename that never
// replaces anything. A failure anywhere removes the staging folder again.
//
// Rows are streamed one at a time through an 8 KiB buffer; documents are copied
// by the kernel in chunks of 4 MiB (through one 64 KiB buffer where it refuses)
// and read back through that buffer, so memory stays flat however large the
// office is. A lock of the vault stops a run at the next row or chunk: the
// session generation is compared with the one the command captured before it
// showed its folder dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "base/result.h"
#include "db/connection.h"
#include "services/manifest_header.h"
#include "state/app_state.h"

namespace tavrilo::exports {

namespace fs = std::filesystem;

inline constexpr std::string_view kExportFolderPrefix = "Qaderly-export-";
inline constexpr std::size_t kExportChunkBytes = 65536;
inline constexpr std::size_t kExportCopyChunkBytes = 4 << 20;
inline constexpr std::size_t kExportCsvBufferBytes = 8192;

// One file of the export as the manifest describes it.
struct ExportFileEntry {
  std::optional<std::uint64_t> row_count;  // CSV files only
  std::uint64_t size_bytes = 0;
  std::string sha256;  // 64 lower-case hexadecimal digits
};

struct ExportManifest : ManifestHeader {
  ExportManifest() : ManifestHeader(1) {}
  bool encrypted = false;
  std::string scope;  // "installation" or "case"
  std::optional<std::string> case_id;
  // Relative paths with "/" as separator, in byte order.
  std::map<std::string, ExportFileEntry> files;
};

// The picked folder, resolved to its canonical path; refused ("VALIDATION_FAILED")
// when it is no folder, or is the data folder or lies inside it. A path that
// cannot be resolved is "OPERATION_FAILED".
Result<fs::path> validate_export_destination(const fs::path& data_dir, const fs::path& picked);

// "Qaderly-export-<stamp>", with "-case-<encoded internal number>" for a case.
// The stamp must be a real local time of the form YYYY-MM-DD-HHMM.
Result<std::string> export_folder_name(db::Connection& connection, const std::optional<std::string>& case_id,
                                       std::string_view stamp);
bool is_export_stamp(std::string_view stamp);

// Letters, digits (of any script), "-" and "_" stay; every other character
// becomes "~" and two upper-case hexadecimal digits for each of its UTF-8 bytes.
// A byte that is not part of valid UTF-8 is encoded on its own the same way.
std::string encode_export_file_name(std::string_view text);
std::string encode_file_name_char(char32_t c);

// The quoted CSV form of a text, with an apostrophe in front of any text that a
// spreadsheet would read as a formula (or that begins with an apostrophe, a tab
// or a line break, so the prefix can always be taken off again).
std::string csv_text_field(std::string_view text);

// A new file for writing; an existing name (a link included) fails.
Result<files::OutFile> create_export_file(const fs::path& path);

// The size and SHA-256 of a file as it lies on disk, read back in chunks through
// `buffer`, with a generation check before every read.
Result<ExportFileEntry> hash_export_file(const fs::path& path, const AppState& state,
                                         std::uint64_t captured_generation, std::span<char> buffer);

// "manifest.json": two-space indented JSON, non-ASCII text as UTF-8, no final line end.
Result<std::string> serialize_export_manifest(const ExportManifest& manifest);

// Writes one table's statement (prepared and bound) as CSV into a new file;
// returns the number of data rows.
Result<std::uint64_t> write_export_csv(db::Statement& statement, const fs::path& path, const AppState& state,
                                       std::uint64_t captured_generation);

// The whole run, inside one read transaction on `connection`. Returns the path
// of the finished export folder (destination / folder name).
//
// The staging folder holds every record in the clear, outside the vault, until
// it takes its final name. So that a crash (or a staging folder that could not
// be removed) never leaves it there for good, the run first notes its path in
// the data folder, in "export-<uuid>.pending", flushed before the folder is
// made; the note goes once the staging folder is gone, renamed into place or
// removed. remove_interrupted_exports finishes what a note names.
Result<fs::path> run_export(db::Connection& connection, const fs::path& data_dir, const fs::path& destination,
                            const std::optional<std::string>& case_id, const std::string& stamp,
                            const AppState& state, std::uint64_t captured_generation);

// At start-up and at unlock (no export can run then): removes every staging
// folder that a note of an interrupted export names, links never followed,
// then the note, and logs how many it removed. A note whose staging folder
// cannot be reached now (its drive is not there) stays for the next time; a
// note that does not name an export's staging folder exactly is dropped and
// nothing is touched.
void remove_interrupted_exports(const fs::path& data_dir);

}  // namespace tavrilo::exports
