/*
 * Hands out one stable hex identifier per data directory. A stored id that reads back well formed
 * is returned as it is; otherwise the directory is made ready, 16 random bytes become a new id,
 * and that id is published under its final name by way of a temporary file. The returned id is
 * read from the disk and not from memory, so an instance that lost the race returns the winner's.
 */
#include "platform/device/device_id.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/log.h"
#include "platform/paths.h"

namespace platform {

namespace {

// A missing file, an empty one and a malformed first line all give nullopt. getline drops the
// newline that Publish adds, so the length check still holds.
std::optional<std::string> ReadId(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string id;
  if (!in || !std::getline(in, id) || !DeviceId::IsWellFormed(id)) return std::nullopt;
  return id;
}

std::optional<std::string> NewId() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may deliver fewer bytes than asked, so each round continues at `got`; an
    // interrupting signal just repeats the call.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<size_t>(n);
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string id;
  for (const unsigned char b : bytes) {
    // High half first: the byte 0x3A becomes "3a".
    id += HEX[b >> 4];
    id += HEX[b & 0xF];
  }
  return id;
}

bool Fail(std::string* problem, std::string why) {
  if (problem) *problem = std::move(why);
  return false;
}

// Writes `id` to a private temporary file and links it into place; link() refuses to replace an
// existing file, so a concurrent instance's identifier wins instead of being overwritten.
bool Publish(const std::filesystem::path& directory, const std::string& id, bool replace,
             std::string* problem) {
  const std::filesystem::path file = directory / DeviceId::FILE_NAME;
  // The id in the name keeps the temporary files of two instances apart. It sits in the same
  // directory because rename and link do not work across file systems.
  const std::filesystem::path temporary = directory / (std::string(DeviceId::FILE_NAME) + "." + id + ".tmp");
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(problem, "cannot write " + temporary.string() + ": " + std::strerror(errno));
  const std::string line = id + "\n";
  const bool written =
      ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  ::close(fd);
  bool placed = false;
  int place_error = 0;
  if (written) {
    placed = replace ? ::rename(temporary.c_str(), file.c_str()) == 0
                     : ::link(temporary.c_str(), file.c_str()) == 0;
    // Saved at once, since the unlink below may overwrite errno.
    place_error = errno;
  }
  ::unlink(temporary.c_str());
  if (!written) return Fail(problem, "cannot write " + temporary.string());
  // EEXIST counts as success: another instance's file is in place, and LoadOrCreate reads that one
  // back.
  if (!placed && place_error != EEXIST) {
    return Fail(problem, "cannot store " + file.string() + ": " + std::strerror(place_error));
  }
  return true;
}

}  // namespace

bool DeviceId::IsWellFormed(const std::string& id) {
  if (id.size() != 32) return false;
  for (const char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::string> DeviceId::LoadOrCreate(const std::filesystem::path& directory,
                                                  std::string* problem) {
  const std::filesystem::path file = directory / FILE_NAME;
  if (auto id = ReadId(file)) return id;
  std::string error;
  if (!EnsureDirectoryReportingOnce(directory, &error)) {
    Fail(problem, error);
    return std::nullopt;
  }
  std::error_code code;
  // link() would fail on a bad file and leave it there, so a file that exists but did not read is
  // replaced with rename().
  const bool damaged = std::filesystem::exists(file, code);
  if (damaged) Log(LogLevel::Warning, "device id file " + file.string() + " is unreadable; making a new id");
  auto fresh = NewId();
  if (!fresh) {
    Fail(problem, std::string("no secure random source: ") + std::strerror(errno));
    return std::nullopt;
  }
  if (!Publish(directory, *fresh, damaged, problem)) return std::nullopt;
  if (auto id = ReadId(file)) return id;
  Fail(problem, "cannot read back " + file.string());
  return std::nullopt;
}

}  // namespace platform
