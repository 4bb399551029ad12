/*
 * Opens the database the settings name, with SQLite for any value but "postgres", and converts
 * power-up counts to and from their stored text.
 */
#include "server/storage.h"

#include "server/postgres_storage.h"
#include "server/sqlite_storage.h"

namespace server {

std::unique_ptr<Storage> OpenStorage(const Settings& settings, std::string* error) {
  if (settings.storage == "postgres")
    return PostgresStorage::Open(settings.postgres_url, settings.postgres_connections, error);
  return SqliteStorage::Open(settings.database_path, error);
}

std::string JoinPowerups(const PowerupCounts& counts) {
  std::string out;
  for (int i = 0; i < POWERUP_KINDS; ++i) {
    if (i) out += ',';
    out += std::to_string(counts[i]);
  }
  return out;
}

// Reads "5,0,2" as 5, 0 and 2. Counts missing from a shorter text stay 0, and extra ones are
// ignored.
PowerupCounts SplitPowerups(const std::string& text) {
  PowerupCounts p{};
  size_t pos = 0;
  for (int i = 0; i < POWERUP_KINDS && pos <= text.size(); ++i) {
    size_t comma = text.find(',', pos);
    // For the last count comma is npos; substr cuts the huge length to the end of the text.
    p[i] = static_cast<int32_t>(std::strtol(text.substr(pos, comma - pos).c_str(), nullptr, 10));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return p;
}

}  // namespace server
