// The export's run once its folder is picked and the gate is held again: in the
// same session, with the attachment store locked, it checks the folder, writes
// the export with a connection of its own and remembers the new folder behind
// a token, which is all the page learns of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/app.h"
#include "base/result.h"

namespace tavrilo {

struct ExportCreated {
  std::string token;
  std::string folder_name;  // the new folder's own name, UTF-8
};

// `generation` is the session's when the dialog opened (the caller has checked
// it is still the current one); the run and its token belong to that session.
Result<ExportCreated> create_export(const App& app, const std::filesystem::path& picked,
                                    const std::optional<std::string>& case_id, const std::string& stamp,
                                    std::uint64_t generation);

// The folder of the export the token names (the token is not used up), as the
// file manager is shown it.
Result<std::filesystem::path> export_folder_to_reveal(const App& app, const std::string& token);

}  // namespace tavrilo
