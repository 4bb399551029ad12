// PostgresStorage on its own (a schema of its own in the test cluster): processes starting together
// migrate once, a newer schema is refused, a transaction that failed part-way never commits, and an
// unreachable database is an error rather than a hang.
#include <thread>

#include "server/postgres_storage.h"
#include "server_harness.h"

namespace server_test {
namespace {

class PostgresStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    _base = PostgresBaseUrl(&why);
    if (_base.empty()) GTEST_SKIP() << "PostgreSQL cannot run here (" << why << ")";
    std::random_device rd;
    _schema = "s" + std::to_string(rd()) + std::to_string(rd());
    PostgresScalar(_base, "CREATE SCHEMA " + _schema);
    url = _base + " options='-csearch_path=" + _schema + "'";
  }
  void TearDown() override {
    if (!_schema.empty()) PostgresScalar(_base, "DROP SCHEMA " + _schema + " CASCADE");
  }
  static server::Account Sample(const std::string& code) {
    server::Account a;
    a.user_code = code;
    a.device_id = "device-" + code;
    a.guest_device = a.device_id;
    a.chip = 10;
    return a;
  }

  std::string url;

 private:
  std::string _base, _schema;
};

TEST_F(PostgresStorageTest, ProcessesStartingTogetherMigrateOnce) {
  std::vector<std::unique_ptr<server::PostgresStorage>> opened(6);
  std::vector<std::string> errors(opened.size());
  std::vector<std::thread> starts;
  for (size_t i = 0; i < opened.size(); ++i)
    starts.emplace_back([&, i] { opened[i] = server::PostgresStorage::Open(url, 2, &errors[i]); });
  for (auto& t : starts) t.join();
  for (size_t i = 0; i < opened.size(); ++i) EXPECT_TRUE(opened[i]) << errors[i];
  EXPECT_EQ(PostgresScalar(url, "SELECT COUNT(*) FROM schema_migrations"),
            server::PostgresStorage::SchemaVersion());
  EXPECT_EQ(PostgresScalar(url, "SELECT MAX(version) FROM schema_migrations"),
            server::PostgresStorage::SchemaVersion());
}

TEST_F(PostgresStorageTest, NewerSchemaIsRefused) {
  std::string error;
  ASSERT_TRUE(server::PostgresStorage::Open(url, 1, &error)) << error;
  PostgresScalar(url, "INSERT INTO schema_migrations (version, applied) VALUES (" +
                          S(server::PostgresStorage::SchemaVersion() + 1) + ", 0)");
  EXPECT_FALSE(server::PostgresStorage::Open(url, 1, &error));
  EXPECT_NE(error.find("newer than this server"), std::string::npos) << error;
}

TEST_F(PostgresStorageTest, TransactionThatFailedPartWayNeverCommits) {
  std::string error;
  auto storage = server::PostgresStorage::Open(url, 2, &error);
  ASSERT_TRUE(storage) << error;
  {
    auto s = storage->OpenSession();
    s->Begin();
    s->InsertAccount(Sample("first"));
    s->Commit();
  }
  auto s = storage->OpenSession();
  s->Begin();
  int32_t second = s->InsertAccount(Sample("second"));
  EXPECT_THROW(s->InsertAccount(Sample("first")), server::StorageConflict);  // the code is taken
  EXPECT_THROW(s->Commit(), server::StorageError);  // the database answers ROLLBACK: not a success
  s.reset();
  EXPECT_FALSE(storage->OpenSession()->FindAccount(second));
  EXPECT_EQ(PostgresScalar(url, "SELECT COUNT(*) FROM users"), 1);
  // The pool is fine afterwards.
  auto after = storage->OpenSession();
  after->Begin();
  after->InsertAccount(Sample("third"));
  after->Commit();
  EXPECT_TRUE(after->FindByCode("third"));
}

TEST_F(PostgresStorageTest, UnreachableDatabaseIsAnError) {
  std::string error;
  // Port 1 on loopback: nothing listens there, so the connection is refused at once.
  EXPECT_FALSE(server::PostgresStorage::Open("host=127.0.0.1 port=1 dbname=x user=x", 1, &error));
  EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

}  // namespace
}  // namespace server_test
