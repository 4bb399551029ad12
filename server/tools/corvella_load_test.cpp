// corvella-load from outside: bad options are refused with a message naming them, and at a --rate a
// server stall shows in every request it held back, not only in the one it was answering.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

struct LoadRun {
  int code = -1;
  std::string out;  // standard output and error
};

LoadRun Load(const std::string& args) {
  LoadRun r;
  FILE* p = popen((std::string(CORVELLA_LOAD_BINARY) + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buffer[512];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(CorvellaLoad, RefusesBadOptionsNamingThem) {
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"--port abc", "--port takes a whole number"},
      {"--port 8600 --rate abc", "--rate takes a number"},
      {"--port 8600 --clients 100000", "--clients takes a whole number from 1 to 4096"},
      {"--port 8600 --scenario nope", "--scenario is rounds, mixed, quest or health"},
      {"--port 8600 --seconds", "--seconds needs a value"},
      {"--prot 8600", "unknown option '--prot'"},
  };
  for (const Case& c : cases) {
    LoadRun r = Load(c.args);
    EXPECT_EQ(r.code, 2) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
  }
}

double Field(const std::string& out, const std::string& name) {
  size_t at = out.find(name + " ");
  return at == std::string::npos ? -1 : std::stod(out.substr(at + name.size() + 1));
}

// A server that stalls 400 ms once: at 200 requests/s about 80 requests were due meanwhile, so the
// p99 counted from the intended send times is far above the server's usual sub-millisecond answer.
TEST(CorvellaLoad, StallShowsInEveryRequestItHeldBackAtARate) {
  httplib::Server server;
  server.set_tcp_nodelay(true);
  std::atomic<int> seen{0};
  server.Get("/health", [&](const httplib::Request&, httplib::Response& res) {
    if (++seen == 60) std::this_thread::sleep_for(std::chrono::milliseconds(400));
    res.set_content("ok", "text/plain");
  });
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread listener([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  LoadRun r = Load("--port " + std::to_string(port) +
                   " --clients 1 --seconds 1.5 --rate 200 --scenario health --settings " +
                   std::string(CORVELLA_SOURCE_DIR) + "/server/dev-settings.json --store-key " +
                   std::string(CORVELLA_SOURCE_DIR) + "/sandbox/dev-store.json");
  server.stop();
  listener.join();
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("from the intended send time"), std::string::npos) << r.out;
  EXPECT_GE(Field(r.out, "max"), 390) << r.out;
  EXPECT_GE(Field(r.out, "p99"), 100) << r.out;
  EXPECT_LT(Field(r.out, "p50"), 100) << r.out;  // the rest answered at once
}

}  // namespace
