// The PostgreSQL database behind Storage, for several server processes sharing one database: libpq,
// parameterised prepared statements only, versioned migrations, a bounded pool of connections.
//
// Every promise the rules make holds across processes because it is kept by the database: inside a
// write, each account is read with FOR UPDATE, so requests for the same account take turns whichever
// process runs them (and the next one sees what the last one committed); unique keys (store
// transactions, guest devices, social ids) refuse a second insert of the same thing. A request that
// loses such a race gets StorageConflict and is run again. The SQL keeps to what PostgreSQL-compatible
// distributed databases also accept: no advisory locks, no LISTEN/NOTIFY.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/storage.h"

namespace server {

class PostgresConnection;

class PostgresStorage : public Storage {
 public:
  // Connects to `url` (a libpq connection string or URI), creating or migrating the schema when needed.
  // At most `connections` connections are open at once. Returns null with `error` on failure.
  static std::unique_ptr<PostgresStorage> Open(const std::string& url, int connections, std::string* error);
  ~PostgresStorage() override;

  std::unique_ptr<StorageSession> OpenSession() override;

  // The schema version a fresh database is migrated to.
  static int SchemaVersion();

  // For sessions: a connection from the pool (a new one when none is idle and the limit allows; waits
  // otherwise) and its return. Throws StorageError when the database cannot be reached.
  std::unique_ptr<PostgresConnection> Take();
  void GiveBack(std::unique_ptr<PostgresConnection> connection);  // dropped when broken or mid-transaction

 private:
  PostgresStorage(std::string url, int connections);
  std::unique_ptr<PostgresConnection> Connect(std::string* error) const;

  std::string _url;
  int _limit;
  std::mutex _mutex;
  std::condition_variable _returned;
  std::vector<std::unique_ptr<PostgresConnection>> _idle;
  int _out = 0;  // connections handed out
};

}  // namespace server
