// Operator faults around the SQLite file: a database that cannot be written is refused at start (else
// every write would fail later), a quick integrity check runs at start, and a watch notices the files
// being truncated, removed or replaced while the server runs. SQLite maps the WAL index (the "-shm"
// file) into memory: touching it after it was cut short kills the process with SIGBUS, so once the
// files went bad requests are refused before they reach SQLite.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <optional>
#include <string>

namespace server {

// What is wrong with the database at `path` for serving, or nullopt. A missing file is fine (it is
// created). `integrity`: also run SQLite's quick_check (reads the whole file).
std::optional<std::string> CheckDatabase(const std::string& path, bool integrity);

class DatabaseWatch {
 public:
  // Call once the database is open (its -shm file exists then).
  explicit DatabaseWatch(std::string path);
  // False from the first time the files were found changed under the server; logs that once.
  bool Healthy();

 private:
  struct File {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    bool present = false;
  };
  static File Look(const std::string& path);

  std::string _path;
  File _db, _shm;
  std::atomic<bool> _broken{false};
};

}  // namespace server
