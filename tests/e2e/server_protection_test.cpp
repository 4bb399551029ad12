// The server's protections, from outside over loopback: slow and idle connections do not starve other
// clients, request heads are capped, only known pictures are served (made once), refused requests all
// look alike and an address that keeps sending them is shut out, picture links ignore the Host header,
// and gift requests only name players who logged in lately.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include <nlohmann/json.hpp>

#include "protocol/crypto.h"
#include "server_harness.h"

namespace server_test {
namespace {

using Clock = std::chrono::steady_clock;

// A plain TCP connection to the server from a chosen loopback address.
class RawConnection {
 public:
  RawConnection(int port, const char* from = "127.0.0.1") {
    _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    bind(_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    _connected = connect(_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~RawConnection() {
    if (_fd >= 0) close(_fd);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return _connected; }
  bool Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  // What arrives within `ms` milliseconds (stops at the end of a head and its short body).
  std::string Receive(int ms) {
    std::string got;
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      pollfd p{_fd, POLLIN, 0};
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
      if (poll(&p, 1, std::max(left, 1)) <= 0) break;
      char buffer[4096];
      ssize_t n = recv(_fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
      if (got.find("\r\n\r\n") != std::string::npos) break;
    }
    return got;
  }

 private:
  int _fd = -1;
  bool _connected = false;
};

std::string StatusLine(const std::string& answer) {
  return answer.substr(0, answer.find("\r\n"));
}

// 1,000 connections (fewer where the file limit is low) from another address, half silent and half sending
// their head a byte at a time, leave a normal client's requests answered well within a second.
TEST(ServerProtection, IdleAndSlowConnectionsDoNotStarveOthers) {
  // Both ends of 1,000 connections live in this process: room for them whatever the soft limit.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
  setrlimit(RLIMIT_NOFILE, &files);
  getrlimit(RLIMIT_NOFILE, &files);
  // The server keeps at most 256 of them (its cap per address); leave room for the rest of the test.
  const int crowd_size =
      static_cast<int>(std::min<rlim_t>(1000, files.rlim_cur > 600 ? files.rlim_cur - 400 : 0));
  if (crowd_size < 500) GTEST_SKIP() << "too few files allowed here (" << files.rlim_cur << ")";
  server::Settings settings = DevSettings();
  settings.threads = 4;
  TestServer server(settings);
  int port = server.Port();
  std::vector<std::unique_ptr<RawConnection>> crowd;
  for (int i = 0; i < crowd_size; ++i) crowd.push_back(std::make_unique<RawConnection>(port, "127.0.0.2"));
  auto deadline = Clock::now() + std::chrono::seconds(3);
  const std::string head = "GET /health HTTP/1.1\r\nHost: x\r\n";
  size_t byte = 0;
  int answered = 0;
  double worst_ms = 0;
  TestServer::Client normal(server);
  auto u = server.Guest("normal-player");
  while (Clock::now() < deadline && answered < 20) {
    for (size_t i = 0; i < crowd.size(); i += 2) crowd[i]->Send(head.substr(byte % head.size(), 1));
    ++byte;
    auto sent = Clock::now();
    auto p = normal.Send("/user/getQuest", {S(u.user_id)});
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    worst_ms = std::max(worst_ms, ms);
    if (p.result == 1) ++answered;
  }
  EXPECT_EQ(answered, 20);
  EXPECT_LT(worst_ms, 1000);
}

TEST(ServerProtection, OversizedRequestHeadIsAnswered431) {
  TestServer server;
  struct Case {
    const char* what;
    std::string head;
  };
  std::string many_lines, long_line = "X-Long: " + std::string(64 * 1024, 'a') + "\r\n";
  for (int i = 0; i < 300; ++i) many_lines += "X-" + std::to_string(i) + ": b\r\n";
  for (const Case& c : {Case{"many lines", many_lines}, Case{"one long line", long_line}}) {
    RawConnection raw(server.Port());
    ASSERT_TRUE(raw.connected());
    raw.Send("GET /health HTTP/1.1\r\nHost: x\r\n" + c.head + "\r\n");
    EXPECT_EQ(StatusLine(raw.Receive(2000)).substr(0, 12), "HTTP/1.1 431") << c.what;
  }
  // Megabytes of header lines are cut off without being held.
  RawConnection flood(server.Port());
  flood.Send("GET /health HTTP/1.1\r\n");
  std::string chunk;
  for (int i = 0; i < 1000; ++i) chunk += "X-Flood: " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 200 && flood.Send(chunk); ++i) {
  }
  auto res = server.Get("/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "ok");
}

TEST(ServerProtection, OnlyKnownPicturesAreServedWithCachingHeaders) {
  TestServer server;
  EXPECT_EQ(server.Get("/static/anything-at-all.png")->status, 404);
  EXPECT_EQ(server.Get("/graph/9999/picture")->status, 404);
  for (const char* path : {"/static/event_sale.png", "/graph/1001/picture?type=square"}) {
    auto first = server.Get(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200) << path;
    EXPECT_EQ(first->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(first->body.substr(1, 3), "PNG");
    EXPECT_NE(first->get_header_value("Cache-Control").find("max-age="), std::string::npos);
    std::string etag = first->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    auto again = server.Get(path);
    EXPECT_EQ(again->body, first->body);
    httplib::Client client("127.0.0.1", server.Port());
    auto cached = client.Get(path, {{"If-None-Match", etag}});
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->status, 304);
  }
}

TEST(ServerProtection, PictureLinksIgnoreTheHostHeader) {
  TestServer server;
  httplib::Client client("127.0.0.1", server.Port());
  auto res = client.Get("/graph/1001/picture?redirect=false", {{"Host", "evil.example"}});
  ASSERT_TRUE(res);
  std::string url = nlohmann::json::parse(res->body)["data"]["url"];
  EXPECT_EQ(url.rfind(server.Base() + "/graph/1001/picture", 0), 0u) << url;
  auto cross = client.Get("/cross/?title=x", {{"Host", "evil.example"}});
  ASSERT_TRUE(cross);
  EXPECT_EQ(cross->body.find("evil"), std::string::npos) << cross->body;
}

// The attack on a captured request: send one of its blocks alone behind a chosen IV, flip the IV's
// bytes and watch the answers. When clean and unclean text were told apart, each byte of the block
// fell out of 256 tries.
class OracleAttack {
 public:
  OracleAttack(TestServer& server, std::string captured) : _server(server) {
    auto bytes = protocol::crypto::Base64Decode(captured);
    _all = *bytes;
  }
  // Tries to recover byte `index` of the first block; nullopt when the answers tell nothing.
  std::optional<uint8_t> RecoverByte(size_t index, int* requests) {
    std::map<std::string, std::set<int>> by_answer;
    for (int delta = 0; delta < 256; ++delta) {
      std::vector<uint8_t> forged = _all;
      forged[forged.size() - 32 + index] ^= static_cast<uint8_t>(delta);  // the IV is the last 32 bytes
      std::string info = protocol::crypto::Base64Encode(forged);
      auto res = _server.Get("/user/getQuest?info=" + httplib::detail::encode_query_param(info));
      ++*requests;
      by_answer[res ? std::to_string(res->status) + res->body : "none"].insert(delta);
    }
    // Deltas that leave the byte clean text (1-127) are 127 of the 256; the byte is the one value
    // that turns exactly that set into 1-127.
    for (const auto& [answer, deltas] : by_answer) {
      if (deltas.size() != 127) continue;
      for (int v = 0; v < 256; ++v) {
        bool fits = true;
        for (int d : deltas) fits = fits && (v ^ d) >= 1 && (v ^ d) <= 127;
        if (fits) return static_cast<uint8_t>(v);
      }
    }
    return std::nullopt;
  }

 private:
  TestServer& _server;
  std::vector<uint8_t> _all;
};

TEST(ServerProtection, CapturedRequestCannotBeDecryptedByTrial) {
  for (int limit : {0, 20}) {  // without the refusal limit the uniform answer alone must hold
    server::Settings settings = DevSettings();
    settings.refusals_per_minute = limit;
    TestServer server(settings);
    std::string text = "12345678::device-secret-text-xyz::more";
    auto captured = protocol::SecurityNetwork::Encrypt(text, server.key);
    ASSERT_TRUE(captured);
    // Only the first block, IV and marker kept: the marker sits between cipher text and IV.
    auto bytes = *protocol::crypto::Base64Decode(*captured);
    const long tail = protocol::SecurityNetwork::MARKER.size() + protocol::SecurityNetwork::IV_BYTES;
    std::vector<uint8_t> one_block(bytes.begin(), bytes.begin() + 32);
    for (auto it = bytes.end() - tail; it != bytes.end(); ++it) one_block.push_back(*it);
    OracleAttack attack(server, protocol::crypto::Base64Encode(one_block));
    int requests = 0, recovered = 0;
    for (size_t i = 0; i < 8; ++i) {
      auto byte = attack.RecoverByte(i, &requests);
      if (byte && *byte == static_cast<uint8_t>(text[i])) ++recovered;
    }
    EXPECT_EQ(recovered, 0) << "limit " << limit << ": " << recovered << " bytes in " << requests
                            << " requests";
  }
}

TEST(ServerProtection, AddressThatKeepsBeingRefusedIsShutOutForAWhile) {
  server::Settings settings = DevSettings();
  settings.refusals_per_minute = 20;
  settings.refusal_block_seconds = 600;
  TestServer server(settings);
  auto u = server.Guest("player");
  for (int i = 0; i < 21; ++i) EXPECT_EQ(server.Send("/user/getQuest", {"424242"}).result, 0);  // unknown
  auto shut = server.Send("/user/getQuest", {S(u.user_id)});
  EXPECT_EQ(shut.result, 0);
  EXPECT_NE(shut.message.value_or("").find("Too many"), std::string::npos);
  // Another address is not affected.
  RawConnection other(server.Port(), "127.0.0.3");
  auto info = *protocol::SecurityNetwork::Encrypt(S(u.user_id), server.key);
  other.Send("GET /user/getQuest?info=" + httplib::detail::encode_query_param(info) +
             " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  std::string answer;
  for (int i = 0; i < 20 && answer.find("\"result\"") == std::string::npos; ++i) answer += other.Receive(200);
  EXPECT_NE(answer.find("\"result\":1"), std::string::npos) << answer;
  server.clock.Advance(601);
  EXPECT_EQ(server.Send("/user/getQuest", {S(u.user_id)}).result, 1);
}

TEST(ServerProtection, GiftRequestsNameOnlyPlayersWhoLoggedInLately) {
  TestServer server;
  auto ada = server.FacebookLogin("dev-ada", "1001");
  ASSERT_EQ(ada.result, 1);
  server.FacebookLogin("dev-bram", "1002");
  // 1003 is a sandbox id that never logged in: its id alone does nothing.
  EXPECT_EQ(server.Send("/user/openGift", {"1003", ""}).message, "Please log in again.");
  EXPECT_EQ(server.Send("/user/sendGift", {"1001", "1002"}).result, 1);
  EXPECT_EQ(server.Send("/user/openGift", {"1002", ""}).result, 1);
  server.clock.Advance(8 * 86400);
  EXPECT_EQ(server.Send("/user/openGift", {"1002", ""}).message, "Please log in again.");
  server.FacebookLogin("dev-bram", "1002");
  EXPECT_EQ(server.Send("/user/openGift", {"1002", ""}).result, 1);
}

TEST(ServerProtection, GiftRequestsFromOneAddressAreRateLimited) {
  server::Settings settings = DevSettings();
  settings.gift_requests_per_minute = 30;
  TestServer server(settings);
  server.FacebookLogin("dev-ada", "1001");
  for (int i = 0; i < 30; ++i) ASSERT_EQ(server.Send("/user/openGift", {"1001", ""}).result, 1) << i;
  EXPECT_EQ(server.Send("/user/openGift", {"1001", ""}).result, 0);
}

}  // namespace
}  // namespace server_test
