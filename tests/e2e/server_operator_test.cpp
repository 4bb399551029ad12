// Operator faults, with corvella-server as its own process: a database it cannot write and a
// corrupted one are refused at start with a clear message; database files cut short under the running
// server are answered with failures, logged once, and do not kill it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "server_harness.h"
#include "server_process.h"

namespace server_test {
namespace {

// The defaults describe a server that was still running when the time ran out.
struct Exit {
  bool exited = false;
  // The exit code, or 128 plus the signal number: a child ended by SIGKILL gives 137.
  int code = -1;
  std::string said;  // standard error
};

// Runs the server (as `uid` when it is not -1) and waits up to `seconds` for it to exit.
Exit RunToExit(std::vector<std::string> args, int uid, int seconds) {
  int err[2];
  EXPECT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(err[0]);
    // The group goes first, because a process that has given up root can no longer change it.
    // Codes 126 here and 127 after a failed exec stay apart from the 2 that the tests expect of a
    // refusal.
    if (uid != -1 && (setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0))
      _exit(126);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Skips the exit handlers and buffered output that the child copied from the test process.
    _exit(127);
  }
  close(err[1]);
  Exit result;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Each pass waits at most 50 ms for output and then checks for an exit. Reading along the way
  // keeps a talkative child from blocking on a full pipe.
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{err[0], POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buffer[512];
      ssize_t n = read(err[0], buffer, sizeof buffer);
      if (n > 0) result.said.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      result.exited = true;
      result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
  }
  // Out of time: the child is killed and reaped so it does not outlive the test, and exited stays
  // false.
  if (!result.exited) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(err[0]);
  return result;
}

class ServerOperator : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempDir();
    db = dir + "/game.db";
    std::string error;
    auto storage = server::SqliteStorage::Open(db, &error);  // a real, migrated database
    ASSERT_TRUE(storage) << error;
    // Lets another user enter the folder, which the test that runs the server as nobody needs.
    chmod(dir.c_str(), 0755);
  }
  void TearDown() override {
    // Deleting the files needs write permission on the folder, which a test may have taken away.
    chmod(dir.c_str(), 0755);
    std::filesystem::remove_all(dir);
  }
  std::vector<std::string> Args(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {CORVELLA_SERVER_BINARY,
                                     "--settings",
                                     RepoDir() + "/server/dev-settings.json",
                                     "--listen-port",
                                     "0",
                                     "--database-path",
                                     db,
                                     "--access-log-path",
                                     "off"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::string dir, db;
};

TEST_F(ServerOperator, UnwritableDatabaseIsRefusedAtStart) {
  chmod(db.c_str(), 0444);
  // The folder is closed too, since SQLite creates its journal files next to the database.
  chmod(dir.c_str(), 0555);
  // Permissions do not hold root back: then the server runs as nobody.
  Exit e = RunToExit(Args(), geteuid() == 0 ? 65534 : -1, 10);
  EXPECT_TRUE(e.exited) << "the server started on a read-only database";
  EXPECT_EQ(e.code, 2);
  EXPECT_NE(e.said.find("cannot be written"), std::string::npos) << e.said;
}

TEST_F(ServerOperator, CorruptedDatabaseIsRefusedUnlessTheCheckIsSkipped) {
  auto size = std::filesystem::file_size(db);
  // The junk covers bytes 4096 to 12287, so with at least 16384 bytes it overwrites pages and
  // never lengthens the file.
  ASSERT_GE(size, 4u * 4096);
  {
    // Opening for both reading and writing keeps the contents, where writing alone would empty the
    // file. The block closes the stream before the server starts.
    std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);  // tables' pages, not the file header
    std::string junk(2 * 4096, '\xA5');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  Exit e = RunToExit(Args(), -1, 20);
  EXPECT_TRUE(e.exited);
  EXPECT_EQ(e.code, 2);
  EXPECT_NE(e.said.find("integrity check"), std::string::npos) << e.said;
  EXPECT_NE(e.said.find("--skip-integrity-check"), std::string::npos) << e.said;
  int port = 0;
  // The same damaged file is used again, so only the option can make the difference.
  pid_t pid = e2e_test::StartServerProcess(Args({"--skip-integrity-check=1"}), &port);
  EXPECT_GT(port, 0);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

TEST_F(ServerOperator, FilesCutShortWhileServingAreAnsweredWithFailures) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  // The server's standard error goes to the pipe, read once it has stopped.
  int saved = dup(STDERR_FILENO);
  // StartServerProcess redirects only standard output, so the child inherits whatever standard
  // error is at the fork. It is put back right after.
  dup2(err[1], STDERR_FILENO);
  int port = 0;
  pid_t pid = e2e_test::StartServerProcess(Args(), &port);
  dup2(saved, STDERR_FILENO);
  close(saved);
  // While this copy of the write end is open, the read loop at the end would never see the end of
  // the pipe.
  close(err[1]);
  ASSERT_GT(port, 0);
  httplib::Client http("127.0.0.1", port);
  std::string key = DevSettings().cipher_key;
  // Returns the raw result, so that no answer at all can be told from an answer that reports a
  // failure.
  auto send = [&](const std::string& path, const std::string& text) {
    auto info = *protocol::SecurityNetwork::Encrypt(text, key);
    return http.Get((path + "?info=" + httplib::detail::encode_query_param(info)).c_str());
  };
  auto login = send("/login/loginUser", "dev-cut::Pixel::Android::en::app::1.1.1::::::GUEST::");
  ASSERT_TRUE(login) << httplib::to_string(login.error());
  auto user = protocol::ParsePacket(login->body)->user_packet->user_id;
  // SQLite maps this file into memory, and touching a mapped page past the new end raises SIGBUS,
  // which kills a process that does not handle it.
  std::filesystem::resize_file(db + "-shm", 0);
  for (int i = 0; i < 10; ++i) {
    auto res = send("/user/getQuest", std::to_string(user));
    ASSERT_TRUE(res) << "no answer: the server died";
    EXPECT_EQ(protocol::ParsePacket(res->body)->result, 0);
  }
  // Signal 0 only asks whether the process exists, and one that died but is not yet reaped still
  // does. The exit status below settles it.
  EXPECT_EQ(kill(pid, 0), 0);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  close(err[0]);
  size_t first = said.find("truncated, removed or replaced");
  EXPECT_NE(first, std::string::npos) << said;
  // Ten failed requests may log the message only once. If it was never found, first + 1 wraps to 0
  // and this search finds nothing either, so only the check above fails.
  EXPECT_EQ(said.find("truncated, removed or replaced", first + 1), std::string::npos) << said;
}

}  // namespace
}  // namespace server_test
