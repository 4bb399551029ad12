/*
 * Answers GET and HEAD requests through libmicrohttpd, whose event loops accept connections and
 * read heads. Each request's state sits in a Pending from the first callback until the library
 * reports the request complete. A path the blocking test lets through is handled in the loop; any
 * other has its connection suspended and its Pending queued for a worker, which fills in the
 * response and resumes the connection so that the loop can send it. The queue and the stopping
 * flag share one mutex, and shutdown ends the workers before the loops, because workers resume
 * connections of a running daemon.
 */
#include "server/http_front.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

namespace server {
namespace {

// Param returns a reference, so a missing name needs a string that outlives the call.
const std::string EMPTY;

// Gives the numeric address without the port, or an empty string when the library has no address
// or the family is neither IPv4 nor IPv6.
std::string PeerAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "";
  char text[INET6_ADDRSTRLEN] = "";
  const sockaddr* a = info->client_addr;
  if (a->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  } else if (a->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
  }
  return text;
}

// Names are stored in lower case, which is what lets HttpRequest::Header find them whatever case
// the client sent.
MHD_Result CollectHeader(void* out, MHD_ValueKind, const char* key, const char* value) {
  auto& headers = *static_cast<std::map<std::string, std::string, std::less<>>*>(out);
  if (!key) return MHD_YES;
  std::string name = key;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  headers.emplace(std::move(name), value ? value : "");
  return MHD_YES;
}

// Names keep their case, and emplace keeps the first of duplicates: a=1&a=2 gives "1". A name
// without a value is stored as an empty string.
MHD_Result CollectParam(void* out, MHD_ValueKind, const char* key, const char* value) {
  auto& params = *static_cast<std::map<std::string, std::string, std::less<>>*>(out);
  if (key) params.emplace(key, value ? value : "");
  return MHD_YES;
}

MHD_Result Send(MHD_Connection* connection, const HttpResponse& res, bool head_only) {
  const std::string& body = res.shared_body ? *res.shared_body : res.body;
  MHD_Response* r;
  if (head_only) {
    r = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
  } else {
    // A shared body is sent from where it lies, so it must stay alive until the answer is out. An
    // ordinary body is copied, because Plain's response is gone as soon as it returns.
    r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                        res.shared_body ? MHD_RESPMEM_PERSISTENT : MHD_RESPMEM_MUST_COPY);
  }
  if (!r) return MHD_NO;
  MHD_add_response_header(r, "Content-Type", res.content_type.c_str());
  for (const auto& [name, value] : res.headers) MHD_add_response_header(r, name.c_str(), value.c_str());
  MHD_Result ok = MHD_queue_response(connection, static_cast<unsigned>(res.status), r);
  // Drops only this function's reference; a queued response is kept by the library until it has
  // been sent.
  MHD_destroy_response(r);
  return ok;
}

MHD_Result Plain(MHD_Connection* connection, int status, const char* text) {
  HttpResponse res;
  res.status = status;
  res.body = text;
  return Send(connection, res, false);
}

struct HeadSize {
  size_t lines = 0;
  size_t bytes = 0;
};

// Adds both lengths plus 4 for a line: "Host" with "a.b" counts 4 + 3 + 4 = 11 bytes.
MHD_Result CountHeadLine(void* size, MHD_ValueKind, const char* key, const char* value) {
  auto& s = *static_cast<HeadSize*>(size);
  ++s.lines;
  s.bytes += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;
  return MHD_YES;
}

// Counts the cores this process may run on, which can be fewer than the machine has; 1 if the mask
// cannot be read.
int CoresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

}  // namespace

// One request from its head to its answer; MHD keeps it in the connection's per-request slot.
struct HttpFront::Pending {
  HttpRequest req;
  HttpResponse res;
  bool handed = false;  // parked for a worker
  // Set after `res` is filled in and read before it is sent, so the loop sees the whole response
  // another thread wrote.
  std::atomic<bool> done{false};
};

struct HttpFrontAccess {
  // Answers go out at once: an answer's head and body leave in separate writes.
  static void Connected(void*, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    if (code != MHD_CONNECTION_NOTIFY_STARTED) return;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    int on = 1;
    if (info) setsockopt(info->connect_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  // Frees the Pending however the request ended, including one refused in its first callback.
  static void Completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    delete static_cast<HttpFront::Pending*>(*state);
    *state = nullptr;
  }
  // Runs several times for one request: first with an empty state slot once the head is read, then
  // for any body data, then to produce the answer, and again after a suspended connection is
  // resumed.
  static MHD_Result Answer(void* self, MHD_Connection* connection, const char* url, const char* method,
                           const char*, const char*, size_t* upload_size, void** state) {
    auto& front = *static_cast<HttpFront*>(self);
    bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0;
    bool head = std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
    if (!*state) {
      *state = new HttpFront::Pending;
      if (!get && !head) return Plain(connection, 405, "only GET");
      HeadSize size;
      size.bytes = std::strlen(url);
      MHD_get_connection_values(connection, MHD_HEADER_KIND, &CountHeadLine, &size);
      if (size.lines > front._limits.head_lines || size.bytes > front._limits.head_bytes)
        return Plain(connection, 431, "request head too large");
      return MHD_YES;
    }
    // Zeroing the size tells the library that the data was consumed.
    if (*upload_size) {  // a GET carries no body worth reading
      *upload_size = 0;
      return MHD_YES;
    }
    auto* p = static_cast<HttpFront::Pending*>(*state);
    if (p->handed) {  // unparked: the worker has answered
      if (!p->done.load()) return MHD_YES;
      return Send(connection, p->res, head);
    }
    HttpRequest& req = p->req;
    req.method = method;
    req.path = url;
    req.connection = connection;
    req.peer = PeerAddress(connection);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CollectParam, &req.params);
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &req.headers);
    if (front._blocking(req.path)) {
      // The order matters: once Hand has queued it, a worker may finish and resume the connection
      // before this call returns, so the flag must be set and the connection suspended by then.
      p->handed = true;
      MHD_suspend_connection(connection);
      front.Hand(p);
      return MHD_YES;
    }
    front._handler(req, p->res);
    return Send(connection, p->res, head);
  }
};

void HttpFront::Hand(Pending* p) {
  {
    // Checking the flag and queueing under one lock means a queued request still has a worker to
    // take it, since workers leave only when stopping with an empty queue. After that the calling
    // loop runs the handler itself.
    std::lock_guard lock(_mutex);
    if (!_stopping) {
      _queue.push_back(p);
      _wake.notify_one();
      return;
    }
  }
  _handler(p->req, p->res);
  p->done = true;
  MHD_resume_connection(p->req.connection);
}

void HttpFront::Work() {
  for (;;) {
    Pending* p;
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
      // The wait ends with an empty queue only when stopping, so requests queued before the stop
      // are still answered.
      if (_queue.empty()) return;
      p = _queue.front();
      _queue.pop_front();
    }
    _handler(p->req, p->res);
    // `done` must be set before the resume, or the loop could find the request unfinished. After
    // the resume the loop may send the answer and free `p`, so it must not be touched again.
    p->done = true;
    MHD_resume_connection(p->req.connection);
  }
}

const std::string& HttpRequest::Param(std::string_view name) const {
  auto it = params.find(name);
  return it == params.end() ? EMPTY : it->second;
}

std::string HttpRequest::Header(std::string name) const {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

HttpFront::HttpFront(HttpLimits limits, Handler handler, Blocking blocking)
    : _limits(limits), _handler(std::move(handler)), _blocking(std::move(blocking)) {}

HttpFront::~HttpFront() {
  Stop();
}

// An empty host listens on the wildcard address. Of the addresses found, only the first is tried.
bool HttpFront::Start(const std::string& host, int port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string port_text = std::to_string(port);
  if (getaddrinfo(host.empty() ? nullptr : host.c_str(), port_text.c_str(), &hints, &found) != 0 || !found) {
    *error = "cannot resolve the listen address " + host;
    return false;
  }
  int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
  int on = 1;
  bool ok = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, _limits.backlog) == 0;
  freeaddrinfo(found);
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  // Reads the port back from the socket, since asking for port 0 lets the system choose one.
  if (ok && getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
    _port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  }
  if (!ok || _port <= 0) {
    if (fd >= 0) close(fd);
    *error = "cannot listen on " + host + ":" + port_text + " (" + std::strerror(errno) +
             "; in use? try another --listen-port)";
    return false;
  }
  // A configured count is used as it is; otherwise 4 cores give 16 loops and 16 cores give 32, not
  // 64.
  int loops = _limits.loops > 0 ? _limits.loops : std::min(32, 4 * CoresAvailable());
  {
    // Cleared before the workers start, or after an earlier Stop they would see the flag with an
    // empty queue and exit at once.
    std::lock_guard lock(_mutex);
    _stopping = false;
  }
  for (int i = 0; i < _limits.workers; ++i) _workers.emplace_back([this] { Work(); });
  // The loops share the listening socket.
  _daemon = MHD_start_daemon(
      MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC, 0, nullptr, nullptr,
      &HttpFrontAccess::Answer, this, MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_THREAD_POOL_SIZE,
      static_cast<unsigned>(loops), MHD_OPTION_NOTIFY_COMPLETED, &HttpFrontAccess::Completed, nullptr,
      MHD_OPTION_NOTIFY_CONNECTION, &HttpFrontAccess::Connected, nullptr, MHD_OPTION_CONNECTION_LIMIT,
      static_cast<unsigned>(_limits.total_connections), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
      static_cast<unsigned>(_limits.connections_per_address), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      _limits.head_bytes + 16 * 1024, MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(_limits.idle_seconds), MHD_OPTION_END);
  // Stop does nothing without a daemon, so the socket and the workers already started are cleaned
  // up here.
  if (!_daemon) {
    close(fd);
    StopWorkers();
    *error = "cannot start the HTTP loops on " + host + ":" + port_text;
    return false;
  }
  return true;
}

void HttpFront::Stop() {
  if (!_daemon) return;
  // The workers finish what is queued and unpark it; requests parked after that are run by their
  // loop; then the loops close everything.
  StopWorkers();
  // Stopping the loops while one still tears down a connection (a refused flood of header lines,
  // say) crashes the library's pool threads: stop taking connections and let those in hand finish
  // first, for a bounded time.
  MHD_socket listener = MHD_quiesce_daemon(_daemon);
  // Waits at most 200 times 5 ms, about one second; an idle kept-alive connection counts too and
  // can use it up.
  for (int i = 0; i < 200; ++i) {
    const MHD_DaemonInfo* info = MHD_get_daemon_info(_daemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    if (!info || info->num_connections == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  MHD_stop_daemon(_daemon);
  if (listener != MHD_INVALID_SOCKET) close(listener);
  _daemon = nullptr;
}

void HttpFront::StopWorkers() {
  {
    // Set under the mutex so that a worker about to sleep cannot miss the wake-up.
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  for (auto& t : _workers) t.join();
  _workers.clear();
}

}  // namespace server
