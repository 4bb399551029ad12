#pragma once
// A transport for focused tests: answers come from a script instead of the network, on a virtual
// clock the test moves, so tests decide what each request gets, when, and in which order
// concurrent requests complete. Every sent address is recorded.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/http/transport.h"

namespace platform {

class ScriptedTransport final : public Transport {
 public:
  // A scripted answer is used by the first request whose address starts with `url_prefix`; it is
  // delivered `delay_seconds` of virtual time after the request was sent.
  void Expect(std::string url_prefix, HttpResponse response, double delay_seconds = 0);
  // Answers requests that no expectation matched; returning nullopt leaves them pending, to be
  // answered by Complete(). Without a responder unmatched requests stay pending.
  using Responder = std::function<std::optional<HttpResponse>(const std::string& url)>;
  void SetResponder(Responder responder) { _responder = std::move(responder); }

  // Answers a pending request explicitly; the completion runs at the next Pump().
  // Returns false when the id is not pending.
  bool Complete(HttpRequestId id, HttpResponse response);

  // Virtual time; Pump() delivers every answer that is due, earliest first, ties in send order.
  void Advance(double seconds) { _now += seconds; }
  double Now() const { return _now; }

  struct Sent {
    HttpRequestId id;
    std::string url;
  };
  const std::vector<Sent>& SentRequests() const { return _sent; }
  // Requests that have no answer yet (neither scripted nor completed), in send order.
  std::vector<Sent> Pending() const;
  size_t UnusedExpectations() const { return _expectations.size(); }

  HttpRequestId Get(const std::string& url, HttpCompletion done) override;
  void Cancel(HttpRequestId id) override;
  void Pump() override;
  size_t InFlight() const override { return _requests.size(); }

 private:
  struct Expectation {
    std::string url_prefix;
    HttpResponse response;
    double delay = 0;
  };
  struct Request {
    HttpRequestId id = 0;
    std::string url;
    HttpCompletion done;
    std::optional<HttpResponse> answer;
    double due = 0;
    uint64_t order = 0;  // breaks ties between answers due at the same time
  };

  std::deque<Expectation> _expectations;
  Responder _responder;
  std::vector<Request> _requests;
  std::vector<Sent> _sent;
  std::unordered_set<HttpRequestId> _cancelled;  // during Pump(): taken out but not to be run
  HttpRequestId _next_id = 1;
  uint64_t _next_order = 0;
  double _now = 0;
};

}  // namespace platform
