/*
 * Keeps the preferences in a map in memory and rewrites the whole file when they change. The
 * constructor settles the access first, by folder and lock, because loading may delete or rename
 * files only when this instance may write. Changes go through Changed to Write, which fills and
 * syncs a temporary file and renames it over the real one. _unsaved stays set while memory is
 * ahead of the disk, and that is what makes a later call try again.
 */
#include "platform/prefs/preference_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace platform {

namespace {

std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// write may take less than it was given: if 60 of 100 bytes go out, the loop goes on with the
// other 40. A call interrupted by a signal is simply repeated.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool SyncDirectory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

PreferenceStore::PreferenceStore(const std::filesystem::path& directory)
    : _directory(directory),
      _file(directory / FILE_NAME),
      _temporary(directory / (std::string(FILE_NAME) + ".tmp")) {
  std::string error;
  // Without a usable folder there is nothing to lock or load, so the store stays empty and works
  // in memory.
  if (!EnsureDirectoryReportingOnce(_directory, &error)) {
    _access = PreferenceAccess::ReadOnly;
    _problem = "settings will not be saved: " + error;
    _warned_read_only = true;  // the folder's problem is logged once already
    return;
  }
  // The lock has a file of its own because each write renames a new file over the preferences, and
  // a lock on the old one would not carry over. LOCK_NB makes a second instance carry on at once
  // instead of waiting for the first.
  _lock_fd = ::open((_directory / LOCK_NAME).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (_lock_fd < 0 || ::flock(_lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = _lock_fd >= 0 && errno == EWOULDBLOCK;
    _access = PreferenceAccess::ReadOnly;
    _problem =
        busy ? "another Corvella instance is using " + _directory.string() +
                   "; this one reads the settings but will not save changes"
             : Errno("cannot lock " + (_directory / LOCK_NAME).string()) + "; settings will not be saved";
    Log(LogLevel::Warning, _problem);
  }
  Load();
}

PreferenceStore::~PreferenceStore() {
  if (_lock_fd >= 0) ::close(_lock_fd);  // closing drops the flock
}

void PreferenceStore::Load() {
  std::error_code code;
  // A read-only instance must not do this: it could delete the temporary file that the lock holder
  // is about to rename.
  if (_access == PreferenceAccess::ReadWrite) {
    // Left by a write that never reached its rename; the real file is still the last good one.
    std::filesystem::remove(_temporary, code);
  }
  std::ifstream in(_file, std::ios::binary);
  if (!in) return;  // first run
  std::stringstream text;
  // An empty file leaves an empty text, which fails the header check and is treated as damaged,
  // unlike a file that cannot be opened.
  text << in.rdbuf();
  std::string why;
  if (auto entries = DecodePreferenceFile(text.str(), &why)) {
    _entries = std::move(*entries);
  } else {
    SetAsideDamaged(text.str(), why);
  }
}

// The entries are taken from the text before any file is touched. A read-only instance stops after
// the log line and leaves the file to the lock holder. If nothing could be read, no new file is
// written.
void PreferenceStore::SetAsideDamaged(const std::string& text, const std::string& why) {
  _entries = SalvagePreferenceFile(text, &_salvage_dropped);
  _salvaged = true;
  const size_t dropped = _salvage_dropped.size();
  const std::string kept = std::to_string(_entries.size()) + " entries still read, " +
                           std::to_string(dropped) + (dropped == 1 ? " line" : " lines") + " unreadable";
  if (_access == PreferenceAccess::ReadOnly) {
    Log(LogLevel::Warning, "settings file " + _file.string() + " is damaged (" + why + "); " + kept);
    return;
  }
  const std::string stem = _file.string() + ".damaged-" + std::to_string(UnixSeconds(TheClock().NowUtc()));
  std::filesystem::path aside = stem;
  std::error_code code;
  // Keeps an earlier copy from being overwritten: a second one within the same second gets the
  // suffix "-1", the next "-2".
  for (int n = 1; std::filesystem::exists(aside, code); ++n) aside = stem + "-" + std::to_string(n);
  std::filesystem::rename(_file, aside, code);
  Log(LogLevel::Warning, "settings file " + _file.string() + " is damaged (" + why + "); kept as " +
                             aside.string() + "; " + kept);
  // What still reads becomes the file again, so the next start does not meet the damage.
  if (!_entries.empty()) Changed();
}

bool PreferenceStore::HasKey(const std::string& key) const {
  return _entries.contains(key);
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& default_value) const {
  auto found = _entries.find(key);
  return found == _entries.end() ? default_value : found->second;
}

bool PreferenceStore::SetString(const std::string& key, const std::string& value) {
  auto [it, inserted] = _entries.try_emplace(key, value);
  if (!inserted) {
    // An equal value needs no write unless an earlier change is still waiting; then the call falls
    // through and writes the whole map again.
    if (it->second == value && !_unsaved) return _access == PreferenceAccess::ReadWrite;
    it->second = value;
  }
  return Changed();
}

bool PreferenceStore::DeleteKey(const std::string& key) {
  // Deleting a key that is not there also serves as a retry while a change is waiting.
  if (_entries.erase(key) == 0 && !_unsaved) return _access == PreferenceAccess::ReadWrite;
  return Changed();
}

bool PreferenceStore::DeleteAll() {
  _entries.clear();
  return Changed();
}

bool PreferenceStore::Save() {
  return _unsaved ? Write() : _access == PreferenceAccess::ReadWrite;
}

bool PreferenceStore::Changed() {
  // Set before the attempt, so that every early return from Write leaves the change marked as
  // waiting.
  _unsaved = true;
  return Write();
}

bool PreferenceStore::Write() {
  if (_access == PreferenceAccess::ReadOnly) {
    if (!_warned_read_only) {
      Log(LogLevel::Warning, "settings change not saved: " + _problem);
      _warned_read_only = true;
    }
    return false;
  }
  const std::string text = EncodePreferenceFile(_entries);
  // O_TRUNC clears what an earlier failed attempt may have left in the temporary file.
  const int fd = ::open(_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    _problem = Errno("cannot write " + _temporary.string());
    Log(LogLevel::Error, _problem);
    return false;
  }
  // The data has to be on disk before the rename, or a power cut could leave the real name
  // pointing at an incomplete file.
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  // The message is built before close, which may change errno.
  const std::string write_error = written ? "" : Errno("cannot write " + _temporary.string());
  ::close(fd);
  if (!written) {
    _problem = write_error;
    Log(LogLevel::Error, _problem);
    return false;
  }
  // Returning here leaves _unsaved set, so a later Save writes again.
  if (_write_hook && !_write_hook(WriteStage::TemporaryWritten)) return false;
  if (::rename(_temporary.c_str(), _file.c_str()) != 0) {
    _problem = Errno("cannot replace " + _file.string());
    Log(LogLevel::Error, _problem);
    return false;
  }
  // The rename itself must reach the disk, or a power cut could bring back the old file.
  SyncDirectory(_directory);
  _unsaved = false;
  _problem.clear();
  return true;
}

}  // namespace platform
