/*
 * Stands in for the network with answers prepared by a test and a clock the test controls. Get
 * matches a URL against the expectations, then asks the responder; a request that neither answers
 * stays open until Complete or Cancel. Pump delivers the answers that are due, ordered by due time
 * and then by sequence number.
 */
#include "platform/http/scripted_transport.h"

#include <algorithm>
#include <utility>

namespace platform {

void ScriptedTransport::Expect(std::string url_prefix, HttpResponse response, double delay_seconds) {
  _expectations.push_back({std::move(url_prefix), std::move(response), delay_seconds});
}

HttpRequestId ScriptedTransport::Get(const std::string& url, HttpCompletion done) {
  Request request;
  request.id = _next_id++;
  request.url = url;
  request.done = std::move(done);
  request.order = _next_order++;
  // The first matching prefix in the order added wins and is used up, so two equal expectations
  // answer two requests in turn.
  auto match = std::find_if(_expectations.begin(), _expectations.end(),
                            [&](const Expectation& e) { return url.starts_with(e.url_prefix); });
  if (match != _expectations.end()) {
    request.answer = std::move(match->response);
    request.due = _now + match->delay;
    _expectations.erase(match);
  } else if (_responder) {
    if (auto answer = _responder(url)) {
      request.answer = std::move(answer);
      request.due = _now;
    }
  }
  _sent.push_back({request.id, url});
  _requests.push_back(std::move(request));
  return _requests.back().id;
}

bool ScriptedTransport::Complete(HttpRequestId id, HttpResponse response) {
  for (auto& request : _requests) {
    // A request that already has an answer is skipped, so its scripted answer cannot be replaced
    // and false is returned.
    if (request.id != id || request.answer) continue;
    request.answer = std::move(response);
    request.due = _now;
    request.order = _next_order++;  // completes after answers already due
    return true;
  }
  return false;
}

std::vector<ScriptedTransport::Sent> ScriptedTransport::Pending() const {
  std::vector<Sent> pending;
  for (const auto& request : _requests) {
    if (!request.answer) pending.push_back({request.id, request.url});
  }
  return pending;
}

void ScriptedTransport::Cancel(HttpRequestId id) {
  std::erase_if(_requests, [id](const Request& r) { return r.id == id; });
  // Remembered because Pump may already have moved this request into its local list, where the
  // erase above cannot reach it.
  _cancelled.insert(id);
}

void ScriptedTransport::Pump() {
  // Take out everything due now; completions may send new requests, which wait for the next Pump.
  std::vector<Request> due;
  for (auto it = _requests.begin(); it != _requests.end();) {
    if (it->answer && it->due <= _now) {
      due.push_back(std::move(*it));
      it = _requests.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Request& a, const Request& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  // Ids cancelled before this Pump have already left `_requests`; only those cancelled by the
  // completions below matter.
  _cancelled.clear();
  for (auto& request : due) {
    if (_cancelled.contains(request.id)) continue;
    if (request.done) request.done(std::move(*request.answer));
  }
  _cancelled.clear();
}

}  // namespace platform
