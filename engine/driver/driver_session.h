// A driver session: an outside test program sends one command line at a time (the script format of
// engine/driver/script.h) and reads one JSON line back for each, so it can branch on what it sees
// (an optional popup, a button that lit). Time moves only through commands (wait, frames, wait-for),
// exactly as in a script. The session reads and writes file descriptors: a pipe pair (the client's
// standard input and output) or one connected local socket.
//
// Answers: {"ok":true,"time":T,"frame":F,"result":R} with R the command's reading (null for
// actions), or {"ok":false,"time":T,"frame":F,"error":"what went wrong"}. On start the session
// says {"ok":true,"ready":true,"protocol":1,...}; "quit" (or the end of the input) ends it.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace engine {

class Driver;

class DriverSession {
 public:
  static constexpr int PROTOCOL = 1;
  // Longer command lines are refused whole (the rest of the line is skipped).
  static constexpr size_t MAX_LINE = 64 * 1024;

  explicit DriverSession(Driver& driver) : _driver(driver) {}

  // The answer to one command line; "quit" answers and sets Finished().
  nlohmann::json Execute(std::string_view line);
  bool Finished() const { return _finished; }

  // Greets, then answers each line of `in` on `out` until "quit", the end of the input or a write
  // error. Returns false when the output could not be written.
  bool Serve(int in, int out);

  // Listens on the local socket `path` (replacing a stale socket file) and waits for one program to
  // connect; the connected descriptor, or -1 with `error` set.
  static int AcceptLocal(const std::string& path, std::string* error);

 private:
  nlohmann::json Stamped(nlohmann::json answer) const;

  Driver& _driver;
  bool _finished = false;
};

}  // namespace engine
