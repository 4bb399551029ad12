// An outside test program driving the headless client through `--driver`: it sends one command at a
// time and branches on the JSON answers, against a real corvella-server on loopback.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "server_process.h"

namespace {

namespace fs = std::filesystem;

using e2e_test::UniqueTempDir;

// The client as a child process; commands go to `_to`, answers come from `_from` (a pipe pair for
// stdio, one socket for a local socket session).
class DrivenClient {
 public:
  DrivenClient(const std::string& server_url, const fs::path& dir, const std::string& mode) {
    std::vector<std::string> args = {
        CORVELLA_CLIENT_BINARY,    "--headless", "--driver", mode, "--server", server_url, "--data-dir",
        (dir / "client").string(), "--seed",     "7"};
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    _log = dir / "client.log";
    _pid = fork();
    if (_pid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      FILE* log = std::fopen(_log.c_str(), "w");
      if (log) dup2(fileno(log), STDERR_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    _to = in[1];
    _from = out[0];
  }
  ~DrivenClient() {
    if (_to >= 0) close(_to);
    if (_from >= 0 && _from != _to) close(_from);
    if (_pid > 0 && !e2e_test::WaitForExit(_pid, std::chrono::seconds(10))) {
      kill(_pid, SIGKILL);
      waitpid(_pid, nullptr, 0);
    }
  }

  // Swaps the pipes for a connection to the client's local socket (retried while it starts up).
  bool ConnectLocal(const std::string& path) {
    for (int attempt = 0; attempt < 500; ++attempt) {
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        close(_to);
        close(_from);
        _to = _from = fd;
        return true;
      }
      close(fd);
      usleep(20'000);
    }
    return false;
  }

  // One answer line, parsed; null after 60 s of silence or when the client closed the channel.
  nlohmann::json Read() {
    while (true) {
      if (auto end = _buffer.find('\n'); end != std::string::npos) {
        std::string line = _buffer.substr(0, end);
        _buffer.erase(0, end + 1);
        return nlohmann::json::parse(line, nullptr, false);
      }
      pollfd p{_from, POLLIN, 0};
      if (poll(&p, 1, 60'000) <= 0) return nullptr;
      char chunk[65536];
      ssize_t n = read(_from, chunk, sizeof chunk);
      if (n <= 0) return nullptr;
      _buffer.append(chunk, static_cast<size_t>(n));
    }
  }
  nlohmann::json Send(const std::string& line) {
    std::string text = line + "\n";
    EXPECT_EQ(write(_to, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    return Read();
  }
  // The exit code once the client is done (-1 if it did not exit within 10 s).
  int Finish() {
    int status = 0;
    if (!e2e_test::WaitForExit(_pid, std::chrono::seconds(10), &status)) return -1;
    _pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Log() const {
    std::ifstream in(_log);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  pid_t _pid = -1;
  int _to = -1, _from = -1;
  std::string _buffer;
  fs::path _log;
};

class ClientDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = UniqueTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fs::remove_all(_dir); }
  fs::path _dir;
};

TEST_F(ClientDriverTest, AnOutsideProgramBranchesOnWhatTheIntroOffersAndLogsIn) {
  e2e_test::ServerProcess server(e2e_test::DevServerArgs(_dir, {"--login-methods", "FB"}));
  DrivenClient client(server.Url(), _dir, "stdio");
  nlohmann::json hello = client.Read();
  ASSERT_TRUE(hello.is_object()) << client.Log();
  EXPECT_EQ(hello["ready"], true);
  EXPECT_EQ(hello["protocol"], 1);

  auto waited = client.Send("wait-for 10 \"IntroView/Login/Guest Button\"");
  ASSERT_EQ(waited["ok"], true) << waited.dump() << client.Log();
  // The program decides by what it reads: this server offers Facebook, so its button is there.
  auto facebook = client.Send("find \"IntroView/Login/FB Connect Button\"");
  ASSERT_EQ(facebook["ok"], true);
  EXPECT_EQ(facebook["result"]["found"], true) << facebook.dump();
  auto start = client.Send("find \"IntroView/Login/Start Button\"");
  EXPECT_EQ(start["result"]["found"], false);
  auto guest = client.Send("find \"IntroView/Login/Guest Button\"");
  EXPECT_EQ(guest["result"]["tappable"], true) << guest.dump();
  EXPECT_EQ(client.Send("text \"IntroView/Login/Guest Button\"")["result"]["text"], "Play as Guest");

  // A failing command answers with the reason and the session goes on.
  auto missing = client.Send("tap IntroView/Nowhere");
  EXPECT_EQ(missing["ok"], false);
  EXPECT_NE(missing["error"].get<std::string>().find("'Nowhere'"), std::string::npos) << missing.dump();

  EXPECT_EQ(client.Send("tap \"IntroView/Login/Guest Button\"")["ok"], true);
  auto lobby = client.Send("wait-for 10 MainView");
  EXPECT_EQ(lobby["ok"], true) << lobby.dump() << client.Log();
  auto tree = client.Send("tree MainView");
  EXPECT_EQ(tree["result"]["name"], "MainView");
  EXPECT_GT(tree["time"].get<double>(), 0);
  EXPECT_EQ(client.Send("quit")["ok"], true);
  EXPECT_EQ(client.Finish(), 0) << client.Log();
}

TEST_F(ClientDriverTest, ALocalSocketSessionAnswersLikeStdio) {
  e2e_test::ServerProcess server(e2e_test::DevServerArgs(_dir, {"--login-methods", ""}));
  fs::path socket_path = _dir / "driver.sock";
  DrivenClient client(server.Url(), _dir, "unix:" + socket_path.string());
  ASSERT_TRUE(client.ConnectLocal(socket_path.string())) << client.Log();
  EXPECT_EQ(client.Read()["ready"], true);
  auto started = client.Send("wait-for 10 \"IntroView/Login/Start Button\"");
  EXPECT_EQ(started["ok"], true) << started.dump() << client.Log();
  auto frames = client.Send("frames 3");
  EXPECT_EQ(frames["frame"].get<int>(), started["frame"].get<int>() + 3);
  EXPECT_EQ(client.Send("quit")["ok"], true);
  EXPECT_EQ(client.Finish(), 0) << client.Log();
}

}  // namespace
