// The HTTP front: an event-driven listener (libmicrohttpd on epoll, a few loops a core), so an
// open connection costs a little memory, not a thread. A connection that is idle or sends its request
// slowly waits in a loop; only a whole request head reaches a handler. Requests that may block (game
// requests wait for their durable commit) are handed to a pool of workers while their connection is
// parked, so a loop never waits and every waiting request can share one group commit; quick ones are
// answered in the loop. Limits: request heads are capped in bytes and lines (431), connections per
// client address are capped, the listen backlog is real, and idle connections are closed.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace server {

struct HttpLimits {
  int loops = 0;                      // event loops; 0: four a core this process may run on, at most 32
  int workers = 64;                   // threads for the requests that may block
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
  std::map<std::string, std::string, std::less<>> headers;  // names in lower case
  const std::string& Param(std::string_view name) const;
  // A header by its name in any case; empty when absent.
  std::string Header(std::string name) const;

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
  using Blocking = std::function<bool(const std::string& path)>;

  // `blocking`: the paths whose handling may wait (run on the workers).
  HttpFront(HttpLimits limits, Handler handler, Blocking blocking);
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

  struct Pending;
  // Runs a parked request on a worker (in the caller when the workers have stopped) and unparks it.
  void Hand(Pending* p);
  void Work();
  void StopWorkers();

  HttpLimits _limits;
  Handler _handler;
  Blocking _blocking;
  MHD_Daemon* _daemon = nullptr;
  int _port = 0;
  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<Pending*> _queue;
  bool _stopping = false;
  std::vector<std::thread> _workers;
};

}  // namespace server
