/*
 * Tests the SQLite file before serving and watches it afterwards. CheckDatabase opens its own
 * short-lived connection, proves that a write goes through and optionally runs quick_check; it
 * answers with a message, or nullopt when nothing is wrong. DatabaseWatch works without SQLite: it
 * compares stat() results with those taken at construction and stays unhealthy once they differ in
 * a bad way.
 */
#include "server/database_check.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace server {
namespace {

// Closes the connection on every return path. sqlite3_close accepts a null handle, but statements
// have to be finalized before this destructor runs.
struct Db {
  sqlite3* handle = nullptr;
  ~Db() { sqlite3_close(handle); }
  bool Exec(const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(handle, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    *error = message ? message : sqlite3_errmsg(handle);
    sqlite3_free(message);
    return false;
  }
};

}  // namespace

std::optional<std::string> CheckDatabase(const std::string& path, bool integrity) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  Db db;
  // Without SQLITE_OPEN_CREATE, so the check itself never creates a database.
  if (sqlite3_open_v2(path.c_str(), &db.handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    return "cannot open database " + path + ": " + sqlite3_errmsg(db.handle);
  sqlite3_busy_timeout(db.handle, 5000);
  const std::string unwritable = "database " + path +
                                 " cannot be written (read-only file, folder or disk?); give the server "
                                 "write access to the file and its folder";
  // SQLite may fall back to a read-only connection although read-write was asked for, so a
  // successful open proves nothing yet.
  if (sqlite3_db_readonly(db.handle, "main") == 1) return unwritable;
  // A real write, so a read-only mount or a folder where the journal cannot be made shows now.
  int version = 0;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db.handle, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    version = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  std::string error;
  // Writes the version just read back unchanged: with version 3 the probe sets 3 again. BEGIN
  // IMMEDIATE takes the write lock at once.
  std::string probe = "BEGIN IMMEDIATE; PRAGMA user_version = " + std::to_string(version) + "; COMMIT";
  if (!db.Exec(probe.c_str(), &error)) {
    std::string ignored;
    // The failure may have left the transaction open or come before it began; in the latter case
    // ROLLBACK fails too, and that error does not matter.
    db.Exec("ROLLBACK", &ignored);
    return unwritable + " (" + error + ")";
  }
  if (integrity) {
    sqlite3_stmt* st = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db.handle, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW && result.size() < 400) {
        const unsigned char* line = sqlite3_column_text(st, 0);
        result += (result.empty() ? "" : "; ") + std::string(line ? reinterpret_cast<const char*>(line) : "");
      }
    } else {
      result = sqlite3_errmsg(db.handle);
    }
    sqlite3_finalize(st);
    // A sound database gives the single row "ok"; anything else is a list of problems, which the
    // loop stops extending after about 400 bytes.
    if (result != "ok")
      return "database " + path + " fails its integrity check (" + result +
             "); restore a backup, or start with --skip-integrity-check=1 to serve it anyway";
  }
  return std::nullopt;
}

DatabaseWatch::DatabaseWatch(std::string path) : _path(std::move(path)) {
  _db = Look(_path);
  _shm = Look(_path + "-shm");
}

DatabaseWatch::File DatabaseWatch::Look(const std::string& path) {
  File f;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    f.present = true;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.size = st.st_size;
  }
  return f;
}

bool DatabaseWatch::Healthy() {
  if (_broken.load(std::memory_order_relaxed)) return false;
  auto changed = [](const File& was, const File& now) {
    // A file absent at construction never counts as changed, and growth is fine; a new inode means
    // it was replaced.
    return was.present && (!now.present || now.dev != was.dev || now.ino != was.ino || now.size < was.size);
  };
  File db = Look(_path), shm = Look(_path + "-shm");
  // The database only grows while it is served (no VACUUM here); the WAL index never shrinks.
  if (!changed(_db, db) && !changed(_shm, shm)) {
    return true;
  }
  // exchange() returns the old value, so only one of several threads noticing the change writes
  // the log line.
  if (!_broken.exchange(true))
    std::fprintf(stderr,
                 "corvella-server: database %s was truncated, removed or replaced while serving; "
                 "refusing game requests until restarted\n",
                 _path.c_str());
  return false;
}

}  // namespace server
