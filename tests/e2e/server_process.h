// Starting corvella-server as a child process, for the tests that run it as its own process. Kept apart
// from server_harness.h so that tests which do not link the server library can use it.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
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

// A fresh folder of its own under the temporary folder, for one test (ctest runs tests in parallel).
inline std::filesystem::path UniqueTempDir(const std::string& name) {
  std::random_device rd;
  auto dir = std::filesystem::temp_directory_path() / ("corvella-e2e-" + name + "-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Waits for `pid` to exit, at most `limit`; false when it is still running.
inline bool WaitForExit(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int ignored = 0;
  while (waitpid(pid, status ? status : &ignored, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(10'000);
  }
  return true;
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
  // SIGTERM; a server that does not stop within 10 s is killed and fails the test, so a fault there
  // does not hang the suite.
  void Stop() {
    if (_pid <= 0) return;
    kill(_pid, SIGTERM);
    if (!WaitForExit(_pid, std::chrono::seconds(10))) {
      ADD_FAILURE() << "corvella-server did not stop on SIGTERM within 10 s";
      kill(_pid, SIGKILL);
      waitpid(_pid, nullptr, 0);
    }
    _pid = -1;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
  int port = 0;

 private:
  pid_t _pid = -1;
};

#if defined(CORVELLA_SERVER_BINARY) && defined(CORVELLA_REPO_DIR)
// corvella-server with the development settings on a free loopback port and a fresh database in
// `dir`, then `extra`.
inline std::vector<std::string> DevServerArgs(const std::filesystem::path& dir,
                                              std::vector<std::string> extra) {
  std::vector<std::string> args = {CORVELLA_SERVER_BINARY,
                                   "--settings",
                                   std::string(CORVELLA_REPO_DIR) + "/server/dev-settings.json",
                                   "--catalogue-path",
                                   std::string(CORVELLA_REPO_DIR) + "/server/catalogue.json",
                                   "--listen-port",
                                   "0",
                                   "--database-path",
                                   (dir / "server.db").string(),
                                   "--access-log-path",
                                   "off"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}
#endif

}  // namespace e2e_test
