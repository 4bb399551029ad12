// The HTTP front: an event-driven listener (libmicrohttpd on epoll, one loop per pool thread), so an
// open connection costs a little memory, not a thread. A connection that is idle or sends its request
// slowly waits in the loop; only a whole request head reaches a handler. Limits: request heads are
// capped in bytes and lines (431), connections per client address are capped, the listen backlog is
// real, and idle connections are closed.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace server {

struct HttpLimits {
  int threads = 8;                    // event loops; handlers run on them
  int connections_per_address = 256;  // more from one address are refused at accept
  int total_connections = 16384;      // more are refused at accept
  size_t head_bytes = 16 * 1024;      // request line and header lines together
  size_t head_lines = 100;            // header lines
  int idle_seconds = 30;              // a connection silent this long is closed
  int backlog = 4096;                 // listen queue
};

struct HttpRequest {
  std::string method;
  std::string path;
  std::string peer;                                        // client address without port, e.g. "127.0.0.1"
  std::map<std::string, std::string, std::less<>> params;  // query parameters, first value of each

  bool Has(std::string_view name) const { return params.find(name) != params.end(); }
  const std::string& Param(std::string_view name) const;
  std::string Header(const char* name) const;

  MHD_Connection* connection = nullptr;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain";
  std::string body;
  // A body that lives as long as the server (cached pictures): sent without a copy when set.
  const std::string* shared_body = nullptr;
  std::vector<std::pair<std::string, std::string>> headers;

  void Set(std::string text, std::string type) {
    body = std::move(text);
    content_type = std::move(type);
  }
};

class HttpFront {
 public:
  using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

  HttpFront(HttpLimits limits, Handler handler);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds host:port (port 0 picks a free one) and starts the loops.
  bool Start(const std::string& host, int port, std::string* error);
  int Port() const { return _port; }
  // Stops accepting, finishes the handlers running and joins the loops.
  void Stop();

 private:
  friend struct HttpFrontAccess;

  HttpLimits _limits;
  Handler _handler;
  MHD_Daemon* _daemon = nullptr;
  int _port = 0;
};

}  // namespace server
