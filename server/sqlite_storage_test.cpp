/*
 * Runs SqliteStorage on real database files and checks what callers rely on: data outlives a close
 * and reopen, a session's reads keep to one snapshot, and a write is applied whole or not at all.
 * The tests take sessions from an opened storage, bracket changes with Begin and Commit, and look
 * at the result through the same or a fresh session. Wherever sessions are used the storage is
 * declared first, so they are destroyed before it and can still hand their connections back.
 */
#include "server/sqlite_storage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <thread>

#include "platform/testing/temp_folder.h"

namespace server {
namespace {

// The database file is absent when a test body starts, so Open has to create it; only the
// newer-server test puts a file there first.
class SqliteStorageTest : public ::testing::Test {
 protected:
  platform::testing::TempFolder folder{"storage"};
  std::string path = (folder / "game.db").string();
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }
  void Remove() {
    // The WAL journal and its shared-memory index are files beside the database, and a leftover
    // journal would not belong to the next test's database. Removing a file that does not exist is
    // no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  }
  // Both device fields derive from the code ("x" gives "device-x"), which is how the reopen test
  // can look the guest up. The 10 chips are the first balance the snapshot test expects.
  static Account Sample(const std::string& code) {
    Account a;
    a.user_code = code;
    a.device_id = "device-" + code;
    a.guest_device = a.device_id;
    a.chip = 10;
    return a;
  }
};

TEST_F(SqliteStorageTest, MigratesOnceAndKeepsDataAcrossReopen) {
  std::string error;
  int32_t id = 0;
  {
    auto storage = SqliteStorage::Open(path, &error);
    ASSERT_TRUE(storage) << error;
    auto s = storage->OpenSession();
    s->Begin();
    id = s->InsertAccount(Sample("aaaaaaaaaaaaa"));
    s->Commit();
  }
  auto storage = SqliteStorage::Open(path, &error);
  ASSERT_TRUE(storage) << error;
  auto s = storage->OpenSession();
  auto a = s->FindAccount(id);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->user_code, "aaaaaaaaaaaaa");
  EXPECT_EQ(s->FindGuest("device-aaaaaaaaaaaaa")->user_id, id);
}

// Reads outside a write share one snapshot per session; the snapshot must end with the session (the
// pooled reader would otherwise serve old data forever) and when the session starts writing.
TEST_F(SqliteStorageTest, ReadSnapshotsEndWithTheSessionAndAtItsWrite) {
  std::string error;
  auto storage = SqliteStorage::Open(path, &error);
  ASSERT_TRUE(storage) << error;
  int32_t id = 0;
  {
    auto s = storage->OpenSession();
    s->Begin();
    id = s->InsertAccount(Sample("bbbbbbbbbbbbb"));
    s->Commit();
  }
  // Changes the balance through a session of its own, so the commit lands while another session
  // may still hold its snapshot.
  auto set_chip = [&](int64_t chip) {
    auto w = storage->OpenSession();
    w->Begin();
    auto a = w->FindAccount(id);
    a->chip = chip;
    w->UpdateAccount(*a);
    w->Commit();
  };

  auto reader = storage->OpenSession();
  EXPECT_EQ(reader->FindAccount(id)->chip, 10);
  set_chip(20);
  EXPECT_EQ(reader->FindAccount(id)->chip, 10);  // one snapshot for the session's reads
  reader.reset();
  EXPECT_EQ(storage->OpenSession()->FindAccount(id)->chip, 20);  // the same pooled reader, fresh

  auto s = storage->OpenSession();
  EXPECT_EQ(s->FindAccount(id)->chip, 20);
  s->Begin();
  auto a = s->FindAccount(id);
  a->chip = 30;
  s->UpdateAccount(*a);
  s->Commit();
  EXPECT_EQ(s->FindAccount(id)->chip, 30);  // after its own write, a session reads what it wrote
}

TEST_F(SqliteStorageTest, RefusesADatabaseFromANewerServer) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // One above the newest schema this code knows, whatever that is, so the test needs no change
  // when a migration is added.
  std::string pragma = "PRAGMA user_version = " + std::to_string(SqliteStorage::SchemaVersion() + 1);
  sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::string error;
  EXPECT_FALSE(SqliteStorage::Open(path, &error));
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

TEST_F(SqliteStorageTest, ARolledBackRequestLeavesTheOthersOfItsBatch) {
  std::string error;
  auto storage = SqliteStorage::Open(path, &error);
  ASSERT_TRUE(storage) << error;
  // Many writers at once: each request either commits whole or, when it gives up, leaves nothing.
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        auto s = storage->OpenSession();
        s->Begin();
        std::string code = "c" + std::to_string(t) + "-" + std::to_string(i);
        s->InsertAccount(Sample(code));
        if (i % 3 == 0) {
          s->Rollback();
        } else {
          s->Commit();
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  auto s = storage->OpenSession();
  int found = 0;
  for (int t = 0; t < 8; ++t) {
    for (int i = 0; i < 40; ++i) {
      bool present = s->FindByCode("c" + std::to_string(t) + "-" + std::to_string(i)).has_value();
      EXPECT_EQ(present, i % 3 != 0) << t << " " << i;
      found += present;
    }
  }
  // Of i = 0 to 39, the 14 multiples of 3 (0, 3, ... 39) roll back and 26 commit, so 8 threads
  // leave 208 accounts.
  EXPECT_EQ(found, 8 * 26);
}

TEST_F(SqliteStorageTest, ASessionDroppedWithoutCommitChangesNothing) {
  std::string error;
  auto storage = SqliteStorage::Open(path, &error);
  ASSERT_TRUE(storage) << error;
  {
    auto s = storage->OpenSession();
    s->Begin();
    s->InsertAccount(Sample("dropped000000"));
  }  // a refusal returns early like this
  auto s = storage->OpenSession();
  EXPECT_FALSE(s->FindByCode("dropped000000"));
  // A second write also shows that the dropped session released the writer; otherwise this Begin
  // could not go ahead.
  s->Begin();
  s->InsertAccount(Sample("kept000000000"));
  s->Commit();
  EXPECT_TRUE(storage->OpenSession()->FindByCode("kept000000000"));
}

}  // namespace
}  // namespace server
