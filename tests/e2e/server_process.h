// Starting corvella-server as a child process, for the tests that run it as its own process. Kept apart
// from server_harness.h so that tests which do not link the server library can use it.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace e2e_test {

// Runs `args` (args[0] the server binary) with its stdout on a pipe and reads the first line the server
// prints, "corvella-server: listening on 127.0.0.1:PORT". Returns the child's pid (the caller stops and
// reaps it) and sets *port; a line without a port fails the test and leaves *port alone.
inline pid_t StartServerProcess(std::vector<std::string> args, int* port) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  auto colon = line.rfind(':');
  EXPECT_NE(colon, std::string::npos) << "server said: " << line;
  if (colon != std::string::npos) *port = std::stoi(line.substr(colon + 1));
  return pid;
}

// A server child process on a port of its own, stopped (SIGTERM) when it goes out of scope.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) : _pid(StartServerProcess(std::move(args), &port)) {}
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess() {
    if (_pid > 0) Kill(SIGTERM);
  }
  void Kill(int signal) {
    kill(_pid, signal);
    int status = 0;
    waitpid(_pid, &status, 0);
    _pid = -1;
  }
  bool Running() const { return _pid > 0; }
  int port = 0;

 private:
  pid_t _pid = -1;
};

}  // namespace e2e_test
