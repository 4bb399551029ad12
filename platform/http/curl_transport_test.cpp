/*
 * Exercises CurlTransport against real sockets on loopback: normal answers, error statuses,
 * limits, failed connections, cancelling and chained requests. The fixture owns an HTTP server
 * running on its own thread, while the tests drive the transport on theirs by pumping it as a
 * frame loop would. Two helpers provide ports that refuse a connection or leave it unanswered, so
 * that both failures can be provoked without an outside network.
 */
#include "platform/http/curl_transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/http/url_escape.h"

namespace platform {
namespace {

// A real HTTP server on loopback, on a port the kernel picks.
class LoopbackServer {
 public:
  LoopbackServer() {
    _server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    // Returns the parameter after the server has decoded it, so a test can compare it with the
    // value before escaping.
    _server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_param_value("info"), "text/plain");
    });
    _server.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("boom", "text/plain");
    });
    _server.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
      std::string bytes;
      // Runs through all 256 byte values twice, zero included, which would cut short anything
      // treated as a C string.
      for (int i = 0; i < 512; ++i) bytes += static_cast<char>(i & 0xFF);
      res.set_content(bytes, "application/octet-stream");
    });
    _server.Get("/garbage", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<<{not json", "application/json");
    });
    _server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'x'), "text/plain");
    });
    _server.Get("/redirect",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    // Holds the answer back until the server is destroyed, or for ten seconds at most, so a client
    // limit of a few hundred milliseconds runs out first.
    _server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(_mutex);
      _released.wait_for(lock, std::chrono::seconds(10), [this] { return _release; });
      res.set_content("late", "text/plain");
    });
    // The port is fixed before the thread starts, so Url is usable as soon as the constructor
    // returns.
    _port = _server.bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server.listen_after_bind(); });
    // The socket listens from bind on, so requests queue until the thread accepts them.
  }
  ~LoopbackServer() {
    {
      // Set under the mutex so that a /slow handler cannot miss it between testing the flag and
      // going to sleep. Releasing handlers before stop and join keeps the destructor from waiting
      // out their ten seconds.
      std::lock_guard lock(_mutex);
      _release = true;
    }
    _released.notify_all();
    _server.stop();
    _thread.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
  }

 private:
  httplib::Server _server;
  int _port = 0;
  std::thread _thread;
  std::mutex _mutex;
  std::condition_variable _released;
  bool _release = false;
};

// A port with nobody listening: bound, then closed again.
int UnusedPort() {
  // The port is left at 0 in the address, so the kernel picks a free one and getsockname reports
  // which. After the close, connecting to it is refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A listening socket whose accept queue is full, so that further connection attempts get no answer.
class UnansweredPort {
 public:
  // A backlog of 0 leaves room for hardly any waiting connection, and nothing here ever calls
  // accept. The fillers take up that room, so a later attempt hangs rather than being refused.
  UnansweredPort() {
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(_listener, 0);
    socklen_t length = sizeof address;
    ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    for (int& filler : _fillers) {
      // Non-blocking, because a connect that finds the queue full would otherwise stall the
      // constructor itself.
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
  }
  ~UnansweredPort() {
    for (int filler : _fillers) ::close(filler);
    ::close(_listener);
  }
  int Port() const { return _port; }

 private:
  int _listener = -1;
  // Kept open for the object's whole life; closing them early could let the queue drain.
  int _fillers[3] = {-1, -1, -1};
  int _port = 0;
};

class PlatformCurlTransport : public ::testing::Test {
 protected:
  // Pumps like the frame loop until `n` completions arrived (or a generous safety limit passes).
  void PumpUntil(CurlTransport& transport, const size_t& completed, size_t n) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // `completed` is a reference to the caller's counter, which the completions raise from inside
    // Pump. The time limit ends the loop even if one never arrives, leaving the caller's checks to
    // fail.
    while (completed < n && std::chrono::steady_clock::now() < limit) {
      transport.Pump();
      // Tested again because Pump may just have delivered the last answer, and waiting would then
      // be pointless.
      if (completed < n) transport.WaitForActivity(std::chrono::milliseconds(20));
    }
  }

  // Uses a fresh transport per call, so settings and connections do not carry over between
  // requests. If no completion arrives, the caller gets a connection error with a text of its own.
  HttpResponse Fetch(const std::string& url, CurlSettings settings = {}) {
    CurlTransport transport(settings);
    std::optional<HttpResponse> response;
    size_t completed = 0;
    transport.Get(url, [&](HttpResponse r) {
      response = std::move(r);
      ++completed;
    });
    EXPECT_FALSE(response) << "a completion must not run inside Get";
    PumpUntil(transport, completed, 1);
    // Holds because Pump removes a transfer from the map before running its completion.
    EXPECT_EQ(transport.InFlight(), 0u);
    return response.value_or(HttpResponse::Failure(HttpOutcome::ConnectionError, "test: no completion"));
  }

  LoopbackServer server;
};

TEST_F(PlatformCurlTransport, OutcomesOfRealAnswers) {
  struct Case {
    const char* path;
    HttpOutcome outcome;
    long status;
    std::string body;
  };
  // The redirect row expects the status and body of /ok, which shows that the redirect was
  // followed. An empty expected body, as for /missing, means the body is not compared.
  const Case cases[] = {
      {"/ok", HttpOutcome::Success, 200, "hello"},
      {"/garbage", HttpOutcome::Success, 200, "<<{not json"},  // reading it is the caller's business
      {"/redirect", HttpOutcome::Success, 200, "hello"},
      {"/fail", HttpOutcome::ProtocolError, 500, "boom"},
      {"/missing", HttpOutcome::ProtocolError, 404, ""},
  };
  for (const auto& c : cases) {
    const HttpResponse response = Fetch(server.Url(c.path));
    EXPECT_EQ(response.outcome, c.outcome) << c.path << ": " << response.error;
    EXPECT_EQ(response.status, c.status) << c.path;
    if (!c.body.empty()) {
      EXPECT_EQ(response.body, c.body) << c.path;
    }
    // Error text must be present for every failure and absent for every success.
    EXPECT_EQ(response.error.empty(), c.outcome == HttpOutcome::Success) << c.path;
  }
  // The server's own status line becomes the error, with its line ending removed.
  EXPECT_EQ(Fetch(server.Url("/fail")).error, "HTTP/1.1 500 Internal Server Error");
}

TEST_F(PlatformCurlTransport, BinaryBodyArrivesByteExact) {
  const HttpResponse response = Fetch(server.Url("/binary"));
  ASSERT_TRUE(response.Succeeded()) << response.error;
  ASSERT_EQ(response.body.size(), 512u);
  const auto bytes = response.Bytes();
  // `i & 0xFF` repeats the server's pattern: index 300 must hold 44.
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], i & 0xFF) << i;
}

TEST_F(PlatformCurlTransport, EscapedValuesReachTheServerUnchanged) {
  // Each special character would be damaged if sent raw: `&` would end the parameter, `+` would be
  // read as a space, and the two bytes of the accented letter are not plain ASCII.
  const std::string value = "q+/Az==\xC3\xA9 x&y";
  const HttpResponse response = Fetch(BuildGetUrl(server.Url(""), "/echo", {{"info", value}}));
  ASSERT_TRUE(response.Succeeded()) << response.error;
  EXPECT_EQ(response.body, value);
}

TEST_F(PlatformCurlTransport, ConnectionFailuresAndLimits) {
  const HttpResponse refused = Fetch("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/ok");
  EXPECT_EQ(refused.outcome, HttpOutcome::ConnectionError);
  EXPECT_FALSE(refused.error.empty());

  CurlSettings short_limit;
  short_limit.transfer_timeout = std::chrono::milliseconds(300);
  // The connection succeeds but the answer is held back, so it is the transfer limit that runs
  // out.
  const HttpResponse timed_out = Fetch(server.Url("/slow"), short_limit);
  EXPECT_EQ(timed_out.outcome, HttpOutcome::ConnectionError);
  EXPECT_TRUE(timed_out.error.starts_with("Request timeout")) << timed_out.error;

  CurlSettings short_connect;
  short_connect.connect_timeout = std::chrono::milliseconds(300);
  UnansweredPort unanswered;
  // Here the connection itself never completes, so the connect limit fires; both limits must give
  // the same leading text.
  const HttpResponse no_connection =
      Fetch("http://127.0.0.1:" + std::to_string(unanswered.Port()) + "/ok", short_connect);
  EXPECT_EQ(no_connection.outcome, HttpOutcome::ConnectionError);
  EXPECT_TRUE(no_connection.error.starts_with("Request timeout")) << no_connection.error;

  CurlSettings small_body;
  small_body.max_body_bytes = 100;
  // The 4096-byte answer exceeds the limit of 100, so the transfer is stopped from the body
  // callback.
  const HttpResponse too_big = Fetch(server.Url("/big"), small_body);
  EXPECT_EQ(too_big.outcome, HttpOutcome::DataProcessingError) << too_big.error;

  // The scheme is not among the permitted ones, so curl rejects the URL without reading the file.
  EXPECT_EQ(Fetch("file:///etc/passwd").outcome, HttpOutcome::ConnectionError);
  // A plain server spoken to over TLS: the handshake fails, no answer is taken.
  EXPECT_EQ(Fetch("https" + server.Url("/ok").substr(4)).outcome, HttpOutcome::ConnectionError);
}

TEST_F(PlatformCurlTransport, ConcurrentRequestsCancelAndChaining) {
  CurlTransport transport;
  std::vector<std::string> order;
  size_t completed = 0;
  // Cancelled below before any pumping, so "slow" must never show up in `order`.
  const HttpRequestId slow =
      transport.Get(server.Url("/slow"), [&](HttpResponse) { order.push_back("slow"); });
  transport.Get(server.Url("/ok"), [&](HttpResponse r) {
    order.push_back(r.body);
    ++completed;
    // A completion may send the next request.
    transport.Get(server.Url("/fail"), [&](HttpResponse f) {
      order.push_back(std::to_string(f.status));
      ++completed;
    });
  });
  EXPECT_EQ(transport.InFlight(), 2u);
  transport.Cancel(slow);
  EXPECT_EQ(transport.InFlight(), 1u);
  // Two completions are awaited: /ok, and the /fail request that is sent from inside the first
  // one's completion.
  PumpUntil(transport, completed, 2);
  EXPECT_EQ(order, (std::vector<std::string>{"hello", "500"}));
  EXPECT_EQ(transport.InFlight(), 0u);
}

}  // namespace
}  // namespace platform
