// The store's names and its unlock-time sweep: which extension a picked file
// keeps, and what the sweep removes, restores, moves aside or leaves alone.
#include <gtest/gtest.h>

#include "base/file_name.h"
#include "base/secret.h"
#include "db/database.h"
#include "services/attachment_store.h"
#include "support/harness.h"
#include "support/records_fixture.h"
#include "support/test_files.h"
#include "support/vault_fixture.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::put;

TEST(StoredNames, ExtensionTable) {
  struct Case {
    std::string file;
    std::optional<std::string> extension;
  };
  const std::string long_ext(200, 'x');
  const Case cases[] = {
      {"Contract.PDF", "PDF"},
      {"archive.tar.gz", "gz"},
      {"scan", std::nullopt},
      {".profile", std::nullopt},
      {"ends.", std::nullopt},
      {"a.b:c", std::nullopt},
      {"a.b*", std::nullopt},
      {"a.?", std::nullopt},
      {"a.\"q\"", std::nullopt},
      {"a.<x>", std::nullopt},
      {"a.x|y", std::nullopt},
      {"a.x\\y", std::nullopt},
      {"a.x\x01", std::nullopt},
      {"a.x\x7f", std::nullopt},
      {"a.pdf ", std::nullopt},
      {"a.\xff\xfe", std::nullopt},          // not UTF-8
      {"\xff.pdf", "pdf"},                   // only the extension is looked at
      {"a." + long_ext, long_ext},           // 36 + 1 + 200 bytes: the staging name still fits
      {std::string(300, 'n') + ".pdf", "pdf"},
      {"a." + std::string(210, 'x'), std::nullopt},  // the staging name would pass 255 bytes
      {"a." + std::string(300, 'x'), std::nullopt},
      {"وثيقة.مستند", "مستند"},
  };
  const std::string id = new_uuid_v4();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 40));
    auto ext = stored_extension(c.file);
    EXPECT_EQ(ext, c.extension);
    const std::string stored = stored_name_for(id, ext);
    EXPECT_TRUE(is_safe_file_name(stored));
    EXPECT_LE(staging_name_for(stored).size(), 255u);
  }
  EXPECT_EQ(stored_name_for(id, std::nullopt), id);
  EXPECT_EQ(staging_name_for(id + ".pdf"), "." + id + ".pdf.partial");
  EXPECT_EQ(removal_name_for(id), id + ".deleting");
}

TEST(StoredNames, AStoredNameIsOneBareNameInsideTheStore) {
  testing::TempDir dir;
  const fs::path store = dir.path() / "attachments";
  fs::create_directories(store);
  struct Case {
    std::string relative;
    bool accepted;
  } cases[] = {
      {"0b0e.pdf", true},  {"وثيقة", true},     {".hidden", true}, {"", false},     {".", false},
      {"..", false},       {"../x", false},     {"a/b", false},    {"a\\b", false}, {"c:x", false},
      {std::string("a\0b", 3), false},        {"a\nb", false},   {"a\x1f", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    auto path = stored_copy_path(store, c.relative);
    ASSERT_EQ(path.ok(), c.accepted);
    if (c.accepted) EXPECT_EQ(*path, store / c.relative);
    else EXPECT_EQ(path.error().kind(), ErrorKind::Validation);
  }
  // Missing, the store still gives the joined name: nothing is found there.
  auto absent = stored_copy_path(dir.path() / "absent", "x");
  ASSERT_TRUE(absent.ok());
  EXPECT_EQ(*absent, dir.path() / "absent" / "x");
  // A store that is a link leads nowhere.
  fs::create_directory_symlink(store, dir.path() / "linked");
  EXPECT_FALSE(stored_copy_path(dir.path() / "linked", "x").ok());
  EXPECT_EQ(attachment_store_folder(dir.path()), store);
}

class SweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::init_vault(h);
    client = testing::make_client(h, "C-1", "Mona Adel");
    fs::create_directories(store());
  }
  fs::path store() const { return h.data_dir() / "attachments"; }
  // A row naming `stored` (its file is the caller's business).
  std::string row(const std::string& stored, const std::string& id = new_uuid_v4()) {
    testing::run_sql(h, "INSERT INTO attachments (id, client_id, original_filename, stored_filename, relative_path, "
                        "file_size_bytes, sha256, created_at, updated_at) VALUES ('" + id + "', '" + client +
                        "', 'f', '" + stored + "', '" + stored + "', 1, '" + std::string(64, '0') + "', 'now', 'now')");
    return id;
  }
  StoreSweep sweep() {
    auto conn = db::open_vault_database(h.data_dir() / "tavrilo.sqlite", testing::data_key_of(h.data_dir()));
    EXPECT_TRUE(conn.ok());
    auto swept = sweep_attachment_store(*conn, h.data_dir());
    EXPECT_TRUE(swept.ok()) << (swept.ok() ? "" : swept.error().display());
    return swept.ok() ? *swept : StoreSweep{};
  }

  testing::Harness h;
  std::string client;
};

TEST_F(SweepTest, RemovesItsOwnLeftoversAndKeepsEveryOtherRowlessFileAside) {
  const std::string live = new_uuid_v4();
  row(live + ".pdf", live);
  put(store() / (live + ".pdf"), "x");
  // A stored name that ends like a removal name is a live copy when a row names it.
  const std::string odd = new_uuid_v4();
  row(odd + ".deleting", odd);
  put(store() / (odd + ".deleting"), "x");
  // Interrupted between the rename and the row's delete: put back.
  const std::string halfway = new_uuid_v4();
  row(halfway + ".txt", halfway);
  put(store() / (halfway + ".deleting"), "x");

  const std::string staged = new_uuid_v4(), gone = new_uuid_v4(), orphan = new_uuid_v4(), bare = new_uuid_v4();
  put(store() / ("." + staged + ".docx.partial"), "half");
  put(store() / ("." + staged + ".partial"), "half");
  put(store() / (gone + ".deleting"), "x");
  put(store() / (orphan + ".pdf"), "never committed");
  put(store() / bare, "never committed");
  // Not the store's own names, and named by no row either (a backup copy saved
  // into the store by hand): kept aside like the stored copies, never deleted.
  const std::vector<std::string> others = {"notes.txt", ".partial", "." + staged + ".a.b.partial",
                                           new_uuid_v4().substr(0, 35) + ".pdf", ".DS_Store", "copy.qxvbackup"};
  for (const std::string& other : others) put(store() / other, "?");
  // A folder is no file: left for the backup's check to refuse.
  const std::string folder = new_uuid_v4() + ".pdf";
  fs::create_directories(store() / folder);

  StoreSweep s = sweep();
  EXPECT_EQ(s.removed, 3);
  EXPECT_EQ(s.restored, 1);
  EXPECT_EQ(s.moved, 2 + static_cast<int>(others.size()));
  const auto left = names_in(store());
  std::vector<std::string> expected_left = {halfway + ".txt", folder, live + ".pdf", odd + ".deleting"};
  std::sort(expected_left.begin(), expected_left.end());
  EXPECT_EQ(left, expected_left);
  for (const std::string& name : {"." + staged + ".docx.partial", gone + ".deleting", orphan + ".pdf", bare})
    EXPECT_EQ(std::find(left.begin(), left.end(), name), left.end()) << name;

  const auto kept = names_in(h.data_dir() / "EmergencySnapshots", true);
  ASSERT_EQ(kept.size(), 3u + others.size());  // the dated folder, the two copies and the others
  EXPECT_TRUE(kept[0].ends_with("-store-leftovers/"));
  EXPECT_EQ(testing::slurp(h.data_dir() / "EmergencySnapshots" / kept[0] / (orphan + ".pdf")), "never committed");

  // A second sweep finds nothing more of its own.
  s = sweep();
  EXPECT_EQ(s.removed + s.restored + s.moved, 0);
}

}  // namespace
}  // namespace tavrilo
