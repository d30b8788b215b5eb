/*
 * Exercises the data folder on a real file system: creating it under an application folder,
 * deriving the vault's paths from it, deciding whether a destination lands in it, and tightening
 * loose modes when the application starts. Modes and links are read back with stat and lstat, so
 * the tests see what is on disk and not just what a call returned. App values are built by hand
 * over a temporary directory, while the start test drives a whole Application through setup and
 * shut_down. The environment test changes process-wide variables.
 */
#include "config/data_dir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "services/vault/vault_service.h"
#include "app/application.h"
#include "shell/scripted_shell.h"
#include "support/harness.h"
#include "support/test_files.h"

namespace tavrilo {
namespace {

TEST(DataDir, CreatedPrivateWithItsParentsAndLeftAloneLater) {
  testing::TempDir dir;
  App app;
  // Neither "deep" nor the folder below it exists yet, so the call has to create both parents as
  // well as TavriloVandi itself.
  app.app_dir = dir.path() / "deep" / "com.tavrilo.vandi";
  auto data = ensure_data_dir(app);
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(data.value(), dir.path() / "deep" / "com.tavrilo.vandi" / "TavriloVandi");
  struct stat st {};
  ASSERT_EQ(::stat(data.value().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A marker for the second call: had that call emptied or recreated the folder, "keep" would be
  // gone.
  std::filesystem::create_directories(data.value() / "keep");
  ASSERT_TRUE(ensure_data_dir(app).ok());
  EXPECT_TRUE(std::filesystem::exists(data.value() / "keep"));

  auto paths = resolve_vault_paths(app);
  ASSERT_TRUE(paths.ok());  // paths even though neither file exists
  EXPECT_EQ(paths.value().security, data.value() / "security.json");
  EXPECT_EQ(paths.value().database, data.value() / "tavrilo.sqlite");
}

TEST(DataDir, FailuresAreIoErrors) {
  App none;
  // With app_dir left unset there is nothing to build a path from, and the result is an error, not
  // a fallback folder.
  auto r = ensure_data_dir(none);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code(), "OPERATION_FAILED");
  EXPECT_EQ(r.error().display(), "app data path unavailable");

  testing::TempDir dir;
  std::FILE* f = std::fopen((dir.path() / "file").c_str(), "w");
  std::fclose(f);
  App blocked;
  blocked.app_dir = dir.path() / "file";  // a file where the folder should be
  EXPECT_EQ(ensure_data_dir(blocked).error().kind(), ErrorKind::Io);
}

TEST(DataDir, ApplicationFolderFromEnvironment) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  // The text is copied before the first setenv, which may invalidate the pointer from getenv.
  // Afterwards old_xdg serves only to tell set from unset.
  std::string saved = old_xdg ? old_xdg : "";
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(application_dir_from_environment().value(), "/srv/data/com.tavrilo.vandi");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  ::setenv("HOME", "/home/lawyer", 1);
  // A relative XDG_DATA_HOME counts as not set, so the path is built from HOME plus .local/share.
  EXPECT_EQ(application_dir_from_environment().value(), "/home/lawyer/.local/share/com.tavrilo.vandi");
  if (old_xdg) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

TEST(DataDir, DestinationsInsideTheDataFolderAfterResolvingLinks) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  App app;
  app.app_dir = dir.path() / "app";
  const fs::path data = ensure_data_dir(app).value();
  testing::put(data / "security.json", "{}");
  const fs::path out = dir.path() / "out";
  fs::create_directories(out / "sub");
  fs::create_directory_symlink(data, out / "to-data");
  fs::create_directory_symlink(dir.path() / "app", out / "to-app");
  fs::create_symlink(data / "security.json", out / "key.txt");
  // This sibling's name starts with the data folder's name, so comparing paths as plain text
  // prefixes would wrongly place it inside.
  fs::create_directories(dir.path() / "app" / "TavriloVandi2");
  struct Case {
    fs::path destination;
    bool inside;
  };
  // Links and ".." are resolved first, even when the tail of the path does not exist. For example
  // out/to-app/TavriloVandi/key.txt becomes app/TavriloVandi/key.txt, which is inside, while
  // out/to-app/key.txt becomes app/key.txt, one level too high.
  const std::vector<Case> cases = {
      {data / "security.json", true},
      {data / "tavrilo.sqlite", true},
      {data / "new-folder" / "deeper" / "key.txt", true},
      {data, true},
      {fs::path(data.string() + "/"), true},
      {data / "Backups" / ".." / "security.json", true},
      {out / "sub" / ".." / ".." / "app" / "TavriloVandi" / "security.json", true},
      {out / "to-data" / "security.json", true},
      {out / "to-data" / "missing" / "key.txt", true},
      {out / "to-app" / "TavriloVandi" / "key.txt", true},
      {out / "key.txt", true},  // a link to the security file
      {out / "sub" / "key.txt", false},
      {out / "to-app" / "key.txt", false},
      {dir.path() / "app" / "key.txt", false},
      {dir.path() / "app" / "TavriloVandi2" / "key.txt", false},
      {dir.path() / "app" / "TavriloVandi.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_inside_data_folder(app, c.destination), c.inside) << c.destination;
  EXPECT_TRUE(is_inside_data_folder(App{}, out / "sub" / "key.txt"));  // no data folder known
}

// lstat reports on a link itself, not on its target. The wider 07777 mask keeps the setuid, setgid
// and sticky bits, so a stray one fails the comparison too.
mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(DataDir, StartTightensLooseModesWithoutFollowingLinks) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  const fs::path data = dir.path() / "TavriloVandi";
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(data / "Backups" / "old");
  fs::create_directories(outside);
  // Two bytes that are no database: setup must still succeed with them in place.
  testing::put(data / "tavrilo.sqlite", "db");
  testing::put(data / "Backups" / "old" / "b.qbk", "b");
  testing::put(data / "unreadable", "u");
  testing::put(outside / "shared.txt", "s");
  fs::create_symlink(outside / "shared.txt", data / "link-to-file");
  fs::create_directory_symlink(outside, data / "link-to-folder");
  ::chmod(data.c_str(), 0777);
  ::chmod((data / "Backups").c_str(), 0755);
  ::chmod((data / "Backups" / "old").c_str(), 0500);
  ::chmod((data / "tavrilo.sqlite").c_str(), 0644);
  ::chmod((data / "Backups" / "old" / "b.qbk").c_str(), 0666);
  ::chmod((data / "unreadable").c_str(), 0200);
  ::chmod(outside.c_str(), 0755);
  ::chmod((outside / "shared.txt").c_str(), 0644);
  {
    // The inner block destroys the application and its shell before any mode is read.
    ScriptedShell shell;
    Application app(dir.path(), shell);
    ASSERT_TRUE(app.setup().ok());
    app.shut_down();
  }
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data / "Backups"), 0700u);
  // It started at 0500, so the owner's write bit was added; clearing the group and other bits
  // would not be enough.
  EXPECT_EQ(mode_of(data / "Backups" / "old"), 0700u);
  EXPECT_EQ(mode_of(data / "tavrilo.sqlite"), 0600u);
  EXPECT_EQ(mode_of(data / "Backups" / "old" / "b.qbk"), 0600u);
  EXPECT_EQ(mode_of(data / "unreadable"), 0600u);
  EXPECT_EQ(mode_of(data / "logs"), 0700u);
  // Reachable from the data folder only through link-to-folder, so an unchanged 0755 shows that
  // the walk stopped at the link.
  EXPECT_EQ(mode_of(outside), 0755u);
  EXPECT_EQ(mode_of(outside / "shared.txt"), 0644u);
  EXPECT_TRUE(fs::is_symlink(data / "link-to-file"));
  EXPECT_TRUE(fs::is_symlink(data / "link-to-folder"));
}

}  // namespace
}  // namespace tavrilo
