// The headless client binary against a real corvella-server on loopback: start-up, the server
// check, the login buttons and the login. Each case runs `corvella --headless --script` and reads
// the script's verdict from the exit code.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "server_process.h"

namespace {

namespace fs = std::filesystem;

using e2e_test::UniqueTempDir;

using e2e_test::ServerProcess;
using e2e_test::WaitForExit;

struct ClientRun {
  int exit_code = -1;
  std::string output;
};

// Runs `args` with stdout and stderr in `log`, after `prepare` adjusts the child's environment;
// a process still running after 120 s is killed.
ClientRun RunProcess(const std::vector<std::string>& args, const fs::path& log,
                     const std::function<void()>& prepare) {
  pid_t pid = fork();
  if (pid == 0) {
    FILE* f = std::fopen(log.c_str(), "w");
    if (f) {
      dup2(fileno(f), STDOUT_FILENO);
      dup2(fileno(f), STDERR_FILENO);
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    prepare();
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (!WaitForExit(pid, std::chrono::seconds(120), &status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ClientRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

// Runs the client headless with `script`; extra arguments are appended.
ClientRun RunClient(const fs::path& dir, const std::string& server_url, const std::string& script,
                    std::vector<std::string> extra = {}) {
  fs::path script_file = dir / "script.txt";
  std::ofstream(script_file) << script;
  std::vector<std::string> args = {CORVELLA_CLIENT_BINARY,
                                   "--headless",
                                   "--script",
                                   script_file.string(),
                                   "--server",
                                   server_url,
                                   "--data-dir",
                                   (dir / "client").string(),
                                   "--seed",
                                   "7"};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunProcess(args, dir / "client.log", [] {});
}

class ClientLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = UniqueTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fs::remove_all(_dir); }
  fs::path _dir;
};

TEST_F(ClientLoginTest, FacebookOfferedShowsTheGuestButtonAndAGuestReachesTheLobby) {
  ServerProcess server(e2e_test::DevServerArgs(_dir, {"--login-methods", "FB"}));
  auto run = RunClient(_dir, server.Url(), R"(
wait-for 10 "IntroView/Login/Guest Button"
expect-exists "IntroView/Login/FB Connect Button"
expect-text "IntroView/Login/Guest Button" Play as Guest
expect-missing "IntroView/Login/Start Button"
tap "IntroView/Login/Guest Button"
wait-for 10 MainView
expect-missing IntroView
)");
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

TEST_F(ClientLoginTest, NothingOfferedShowsTapToStart) {
  ServerProcess server(e2e_test::DevServerArgs(_dir, {"--login-methods", ""}));
  auto run = RunClient(_dir, server.Url(), R"(
wait-for 10 "IntroView/Login/Start Button"
expect-text "IntroView/Login/Start Button" TAP TO START
expect-missing "IntroView/Login/Guest Button"
tap "IntroView/Login/Start Button"
wait-for 10 MainView
)");
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

TEST_F(ClientLoginTest, StoppedServerGivesTheConnectionErrorAlert) {
  ServerProcess server(e2e_test::DevServerArgs(_dir, {}));
  std::string url = server.Url();
  server.Stop();  // nothing listens there any more
  auto run = RunClient(_dir, url, R"(
wait-for 10 IntroView/Alert
expect-text IntroView/Alert/Popup Connection Error
expect-missing "IntroView/Login/Start Button"
expect-missing "IntroView/Login/Guest Button"
)");
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

TEST_F(ClientLoginTest, RefusedLoginAlertsAndRebuildsTheButtons) {
  ServerProcess server(e2e_test::DevServerArgs(_dir, {}));
  // A client built with another request key: the server refuses what it cannot read, so the check
  // offers nothing (tap to start) and the login is refused with the server's message.
  fs::path settings = _dir / "wrong-key-settings.json";
  {
    std::ifstream in(std::string(CORVELLA_REPO_DIR) + "/app/dev-settings.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    auto at = json.find("\"cipher_key\"");
    ASSERT_NE(at, std::string::npos);
    auto open = json.find('"', json.find(':', at)) + 1;
    json.replace(open, 32, "00000000000000000000000000000000");
    std::ofstream(settings) << json;
  }
  auto run = RunClient(_dir, server.Url(), R"(
wait-for 10 "IntroView/Login/Start Button"
tap "IntroView/Login/Start Button"
wait-for 10 IntroView/Alert
expect-text IntroView/Alert/Popup Failded to Login
wait-for 1 "IntroView/Login/Start Button"
expect-missing MainView
)",
                       {"--settings", settings.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

}  // namespace

namespace {

// Runs corvella-play with `args` and the environment changes given; output of both processes.
ClientRun RunLauncher(const fs::path& dir, std::vector<std::string> args, bool display) {
  std::vector<std::string> argv_text = {CORVELLA_PLAY_LAUNCHER};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  return RunProcess(argv_text, dir / "launcher.log", [&] {
    setenv("CORVELLA_DATA_DIR", dir.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    if (display)
      setenv("DISPLAY", ":99", 1);
    else
      unsetenv("DISPLAY");
  });
}

TEST_F(ClientLoginTest, LauncherRunsTheLocalServerForTheClientAndStopsIt) {
  fs::path script = _dir / "guest.script";
  std::ofstream(script) << "wait-for 10 \"IntroView/Login/Guest Button\"\n"
                           "tap \"IntroView/Login/Guest Button\"\n"
                           "wait-for 10 MainView\n";
  auto run = RunLauncher(_dir, {"--headless", "--script", script.string()}, false);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The launcher said where its server listened; nothing listens there once it is done.
  auto at = run.output.find("server on http://127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << run.output;
  int port = std::stoi(run.output.substr(at + 27));
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
  EXPECT_TRUE(fs::exists(_dir / "server.db"));  // the server's database lives in the data folder
}

TEST_F(ClientLoginTest, LauncherWithoutADisplaySaysHowToRunHeadless) {
  auto run = RunLauncher(_dir, {}, false);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--headless --script"), std::string::npos) << run.output;
}

}  // namespace
