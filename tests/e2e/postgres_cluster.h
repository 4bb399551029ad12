// A throwaway PostgreSQL cluster for tests and benchmarks: initdb in a new temporary folder, a server on
// a free loopback port (no Unix socket), stopped and deleted again by the owner. initdb and pg_ctl
// refuse to run as root, so under root they run as the packages' own "postgres" user.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace e2e_test {

// A loopback port nothing listens on at this moment (the kernel's pick for port 0).
inline int FreeLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

class PostgresCluster {
 public:
  struct Options {
    bool durable = false;  // fsync on (benchmarks); tests need no protection from power loss
    int max_connections = 200;
  };

  PostgresCluster() = default;
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;
  ~PostgresCluster() { Remove(); }

  // Creates and starts the cluster; false with `error` (why PostgreSQL cannot run here) otherwise.
  bool Start(std::string* error) { return Start(Options{}, error); }
  bool Start(const Options& options, std::string* error) {
    _bin = BinDir();
    if (_bin.empty()) {
      *error = "PostgreSQL's initdb was not found (install the postgresql package: ./dev setup)";
      return false;
    }
    if (geteuid() == 0 && !getpwnam("postgres")) {
      *error = "running as root and there is no postgres user to run the cluster as";
      return false;
    }
    std::string templ = (std::filesystem::temp_directory_path() / "corvella-pg-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
      *error = "cannot make a temporary folder";
      return false;
    }
    dir = templ;
    if (geteuid() == 0) {
      const passwd* pw = getpwnam("postgres");
      if (chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        *error = "cannot hand " + dir + " to the postgres user";
        return false;
      }
    }
    if (Run({_bin + "/initdb", "-D", Data(), "-U", "corvella", "-A", "trust", "-E", "UTF8", "--locale=C",
             "--no-sync"}) != 0) {
      *error = "initdb failed: " + Log();
      return false;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
      port = FreeLoopbackPort();
      std::ofstream conf(Data() + "/postgresql.conf", std::ios::app);
      conf << "\nport = " << port << "\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = ''\n"
           << "max_connections = " << options.max_connections << "\n"
           << (options.durable ? "fsync = on\n" : "fsync = off\nfull_page_writes = off\n")
           << "synchronous_commit = on\nshared_buffers = 128MB\n";
      conf.close();
      if (Restart()) return true;
    }
    *error = "the PostgreSQL server did not start: " + Log();
    return false;
  }

  // libpq connection string of the cluster's database.
  std::string Url() const {
    return "host=127.0.0.1 port=" + std::to_string(port) + " user=corvella dbname=postgres";
  }

  // Starts the (stopped) cluster again on its folder and port; waits until it takes connections.
  bool Restart() {
    return Run({_bin + "/pg_ctl", "-D", Data(), "-l", dir + "/server.log", "-w", "-t", "30", "start"}) == 0;
  }
  // Stops the server; `immediate` is a crash stop (recovery from the log at the next start).
  bool Stop(bool immediate = false) {
    return Run({_bin + "/pg_ctl", "-D", Data(), "-m", immediate ? "immediate" : "fast", "-w", "stop"}) == 0;
  }
  // Stops the server and deletes the folder.
  void Remove() {
    if (dir.empty()) return;
    if (std::filesystem::exists(Data() + "/postmaster.pid")) Stop(true);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    dir.clear();
  }
  // Leaves the cluster running and its folder in place (another process stops it by the folder).
  void Release() { dir.clear(); }
  // For a cluster started by another process: adopts its folder, to stop and delete it.
  void Adopt(const std::string& folder) {
    dir = folder;
    _bin = BinDir();
  }

  std::string dir;
  int port = 0;

 private:
  std::string Data() const { return dir + "/data"; }
  std::string Log() const {
    std::ifstream in(dir + "/tool.log");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ifstream server(dir + "/server.log");
    text += std::string((std::istreambuf_iterator<char>(server)), std::istreambuf_iterator<char>());
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
  }

  static std::string BinDir() {
    if (const char* bin = std::getenv("CORVELLA_PG_BIN")) return bin;
    std::string best;
    int best_version = -1;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      int version = std::atoi(entry.path().filename().c_str());
      if (version > best_version && std::filesystem::exists(entry.path() / "bin/initdb")) {
        best_version = version;
        best = (entry.path() / "bin").string();
      }
    }
    return best;
  }

  // Runs a PostgreSQL tool (as the postgres user under root), its output into the folder's tool.log.
  int Run(std::vector<std::string> args) const {
    std::string log = dir + "/tool.log";
    pid_t pid = fork();
    if (pid == 0) {
      if (geteuid() == 0) {
        const passwd* pw = getpwnam("postgres");
        if (!pw || setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0)
          _exit(126);
      }
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
      }
      int null = open("/dev/null", O_RDONLY);
      if (null >= 0) dup2(null, STDIN_FILENO);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string _bin;
};

}  // namespace e2e_test
