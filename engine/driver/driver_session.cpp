/*
 * Serves a driver over file descriptors, one JSON answer per command line. Serve greets, gathers
 * bytes into lines and passes each to Execute, which handles "quit" itself and leaves the rest to
 * Driver::RunCommand. Each answer goes through Stamped for the clock readings before WriteAnswer
 * sends it. AcceptLocal separately turns a socket path into one connected descriptor.
 */
#include "engine/driver/driver_session.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/driver/driver.h"
#include "engine/driver/script.h"

namespace engine {

namespace {

// A pipe or socket may take fewer bytes than offered, so the loop goes on from `done`; a signal
// only causes a retry.
bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAnswer(int fd, const nlohmann::json& answer) {
  // Labels may hold bytes that are not UTF-8; they are replaced rather than ending the session.
  return WriteAll(fd, answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace

// Reads the clock after the command has run, so a "wait 0.5" answer already shows the later time.
nlohmann::json DriverSession::Stamped(nlohmann::json answer) const {
  nlohmann::json time = _driver.RunCommand("time").value;
  answer["time"] = time["time"];
  answer["frame"] = time["frame"];
  return answer;
}

nlohmann::json DriverSession::Execute(std::string_view line) {
  if (ScriptCommand(line) == "quit") {
    _finished = true;
    return Stamped({{"ok", true}, {"result", nullptr}});
  }
  DriverResult result = _driver.RunCommand(line);
  if (!result) return Stamped({{"ok", false}, {"error", result.message}});
  return Stamped({{"ok", true}, {"result", std::move(result.value)}});
}

bool DriverSession::Serve(int in, int out) {
  if (!WriteAnswer(out, Stamped({{"ok", true}, {"ready", true}, {"protocol", PROTOCOL}}))) return false;
  std::string line;
  bool overlong = false;
  char buffer[4096];
  while (!_finished) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && !_finished; ++i) {
      char c = buffer[i];
      if (c != '\n') {
        // Exactly MAX_LINE bytes still fit; from the next one on, bytes are dropped up to the
        // newline, so an overlong line gets a single error answer.
        if (line.size() < MAX_LINE)
          line += c;
        else
          overlong = true;
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      nlohmann::json answer =
          overlong ? Stamped({{"ok", false},
                              {"error", "the line is longer than " + std::to_string(MAX_LINE) + " bytes"}})
                   : Execute(line);
      line.clear();
      overlong = false;
      if (!WriteAnswer(out, answer)) return false;
    }
  }
  return true;
}

int DriverSession::AcceptLocal(const std::string& path, std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    if (error)
      *error = "the socket path must be 1 to " + std::to_string(sizeof address.sun_path - 1) + " bytes";
    return -1;
  }
  // The size check above leaves room for the terminating zero copied here.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  // bind refuses a path that already exists, even when no process listens there any more.
  unlink(path.c_str());
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0) {
    // The message is built before close, which may change errno.
    if (error) *error = "cannot listen on " + path + ": " + std::strerror(errno);
    close(listener);
    return -1;
  }
  int connection = -1;
  do {
    connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  } while (connection < 0 && errno == EINTR);
  if (connection < 0 && error) *error = std::string("accept: ") + std::strerror(errno);
  // The accepted connection outlives its listener and the socket file.
  close(listener);
  unlink(path.c_str());
  return connection;
}

}  // namespace engine
