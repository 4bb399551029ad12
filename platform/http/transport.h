#pragma once
// The HTTP transport the client sends every web request through. The app uses CurlTransport;
// focused tests use ScriptedTransport. Completions are delivered only from Pump(), which the
// frame loop calls once per frame, so answers are handled on the main thread in the order in
// which they complete and never inside Get().

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class HttpOutcome {
  Success,
  ConnectionError,      // no answer: refused, unreachable, name lookup, TLS, time limit
  ProtocolError,        // an answer the protocol calls a failure, such as a status of 400 or more
  DataProcessingError,  // the answer arrived but its body could not be taken in
};

const char* HttpOutcomeName(HttpOutcome outcome);

struct HttpResponse {
  HttpOutcome outcome = HttpOutcome::ConnectionError;
  long status = 0;    // HTTP status when an answer arrived, else 0
  std::string body;   // the body's bytes exactly as received (text or binary)
  std::string error;  // the client's error text; empty on success

  bool Succeeded() const { return outcome == HttpOutcome::Success; }
  std::vector<uint8_t> Bytes() const { return {body.begin(), body.end()}; }

  // An answer that arrived with `status`: success below 400, a protocol error from 400 on.
  static HttpResponse Answer(long status, std::string body);
  static HttpResponse Ok(std::string body) { return Answer(200, std::move(body)); }
  static HttpResponse Failure(HttpOutcome outcome, std::string error, long status = 0);
};

using HttpRequestId = uint64_t;
using HttpCompletion = std::function<void(HttpResponse)>;

// A completion may send or cancel requests, but must not destroy the transport it came from.
class Transport {
 public:
  virtual ~Transport() = default;
  // Starts a GET of `url`; `done` runs once from a later Pump(), unless the request is cancelled.
  virtual HttpRequestId Get(const std::string& url, HttpCompletion done) = 0;
  // Drops a request; its completion will not run. Unknown or finished ids are ignored.
  virtual void Cancel(HttpRequestId id) = 0;
  // Moves transfers on without blocking and runs the completions of those that finished.
  virtual void Pump() = 0;
  // Requests sent and not yet completed or cancelled.
  virtual size_t InFlight() const = 0;
};

}  // namespace platform
