// The SQLite database behind Storage: WAL journal, synchronous=FULL (an answered change survives a
// crash), versioned migrations, a pool of connections (one per worker at a time), prepared statements.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/storage.h"

struct sqlite3;

namespace server {

class SqliteConnection;

class SqliteStorage : public Storage {
 public:
  // Opens (creating and migrating when needed) the database file. Returns null with `error` on failure.
  static std::unique_ptr<SqliteStorage> Open(const std::string& path, std::string* error);
  ~SqliteStorage() override;

  std::unique_ptr<StorageSession> OpenSession() override;

  // The schema version a fresh database is migrated to.
  static int SchemaVersion();

  void GiveBack(std::unique_ptr<SqliteConnection> connection);

 private:
  explicit SqliteStorage(std::string path);

  std::string _path;
  std::mutex _mutex;
  std::vector<std::unique_ptr<SqliteConnection>> _idle;
};

}  // namespace server
