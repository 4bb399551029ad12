#pragma once
// The persistent key-value preference store (the platform side of the game's local settings):
// one text file in the data directory, written through on every change. Writes are atomic; a
// damaged file is set aside and the store starts from the entries that still read in it; a lock
// file keeps a second running instance from writing: that instance works read-only and says so.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/prefs/preference_file_format.h"

namespace platform {

enum class PreferenceAccess {
  ReadWrite,
  ReadOnly,  // another instance holds the lock, or the directory is unusable; changes stay in memory
};

class PreferenceStore {
 public:
  static constexpr const char* FILE_NAME = "prefs.txt";
  static constexpr const char* LOCK_NAME = "prefs.lock";

  // Opens (and locks) the store in `directory`, creating it when needed.
  explicit PreferenceStore(const std::filesystem::path& directory);
  ~PreferenceStore();  // releases the lock
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  bool HasKey(const std::string& key) const;
  std::string GetString(const std::string& key, const std::string& default_value = "") const;
  // The changing operations return false when the change could not be written to disk; it is
  // still in effect for this run.
  bool SetString(const std::string& key, const std::string& value);
  bool DeleteKey(const std::string& key);
  bool DeleteAll();
  // Writes again when an earlier write failed; true when the file holds everything.
  bool Save();

  PreferenceAccess Access() const { return _access; }
  // Why the store is read-only, or why the last write failed; empty when all is well.
  const std::string& Problem() const { return _problem; }
  const std::filesystem::path& FilePath() const { return _file; }
  const PreferenceEntries& Entries() const { return _entries; }
  // True when this run began from a damaged file: the entries are what still read in it (the
  // damaged copy is kept aside). Their owner may check them and delete the ones that fail.
  bool Salvaged() const { return _salvaged; }
  // The lines of that file that did not read, as they stood.
  const std::vector<std::string>& SalvageDroppedLines() const { return _salvage_dropped; }

  // Lets a test stop a write half way, as a crash would. Called once the temporary file is
  // complete and synced; returning false leaves it there and skips the rename.
  enum class WriteStage { TemporaryWritten };
  using WriteHook = std::function<bool(WriteStage)>;
  void SetWriteHookForTests(WriteHook hook) { _write_hook = std::move(hook); }

 private:
  void Load();
  void SetAsideDamaged(const std::string& text, const std::string& why);
  bool Write();
  bool Changed();

  std::filesystem::path _directory;
  std::filesystem::path _file;
  std::filesystem::path _temporary;
  int _lock_fd = -1;
  PreferenceAccess _access = PreferenceAccess::ReadWrite;
  std::string _problem;
  bool _warned_read_only = false;
  bool _unsaved = false;
  bool _salvaged = false;
  std::vector<std::string> _salvage_dropped;
  PreferenceEntries _entries;
  WriteHook _write_hook;
};

}  // namespace platform
