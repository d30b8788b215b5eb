#include "config/data_dir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "services/vault/vault_service.h"
#include "support/harness.h"

namespace tavrilo {
namespace {

TEST(DataDir, CreatedPrivateWithItsParentsAndLeftAloneLater) {
  testing::TempDir dir;
  App app;
  app.app_dir = dir.path() / "deep" / "com.tavrilo.vandi";
  auto data = ensure_data_dir(app);
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(data.value(), dir.path() / "deep" / "com.tavrilo.vandi" / "TavriloVandi");
  struct stat st {};
  ASSERT_EQ(::stat(data.value().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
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
  std::string saved = old_xdg ? old_xdg : "";
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(application_dir_from_environment().value(), "/srv/data/com.tavrilo.vandi");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  ::setenv("HOME", "/home/lawyer", 1);
  EXPECT_EQ(application_dir_from_environment().value(), "/home/lawyer/.local/share/com.tavrilo.vandi");
  if (old_xdg) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace tavrilo
