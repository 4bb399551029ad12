// The SQLite database behind Storage: WAL journal, synchronous=FULL (an answered change survives a
// crash), versioned migrations, a pool of connections (one per worker at a time), prepared statements.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/storage.h"

struct sqlite3;

namespace server {

class SqliteConnection;

// Writes use group commit: every write request runs in its own savepoint on the one writer connection,
// a committer thread commits whatever has gathered with one fsync, and each request returns only once
// its batch is durable. A failed request rolls back to its savepoint alone.
class SqliteStorage : public Storage {
 public:
  // Opens (creating and migrating when needed) the database file. Returns null with `error` on failure.
  static std::unique_ptr<SqliteStorage> Open(const std::string& path, std::string* error);
  ~SqliteStorage() override;

  std::unique_ptr<StorageSession> OpenSession() override;

  // The schema version a fresh database is migrated to.
  static int SchemaVersion();

  // For sessions: read connections from the pool, and the writer with its batch.
  std::unique_ptr<SqliteConnection> TakeReader();
  void GiveBack(std::unique_ptr<SqliteConnection> connection);
  std::unique_lock<std::mutex> BeginWrite();             // savepoint opened on Writer()
  void CommitWrite(std::unique_lock<std::mutex>& lock);  // waits until durable; throws on failure
  void RollbackWrite(std::unique_lock<std::mutex>& lock);
  SqliteConnection& Writer() { return *_writer; }

 private:
  explicit SqliteStorage(std::string path);
  void CommitLoop();

  std::string _path;
  std::mutex _mutex;  // the reader pool
  std::vector<std::unique_ptr<SqliteConnection>> _idle;

  std::unique_ptr<SqliteConnection> _writer;
  std::mutex _write;  // the writer connection and the batch state below
  std::condition_variable _wake, _durable;
  bool _in_batch = false, _stop = false;
  int64_t _batch = 1, _committed = 0, _pending = 0;
  std::vector<int64_t> _failed;  // recent batches whose commit failed
  std::thread _committer;
};

}  // namespace server
