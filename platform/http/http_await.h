#pragma once
// Awaiting an HTTP GET inside an engine routine:
//
//   Routine Fetch(Transport& transport, std::string url, Ref<Text> label) {
//     HttpResponse response = co_await platform::HttpGet(transport, url);
//     if (!label) co_return;  // the screen may be gone by now
//     ...
//   }
//
// The routine resumes in the routine step of the first frame after the transport's Pump() ran the
// completion. If the routine dies first, the answer is dropped when it arrives. The transport
// must outlive the request. Header only, so corvella_platform needs no engine to link.

#include <functional>
#include <string>
#include <utility>

#include "engine/routine.h"
#include "platform/http/transport.h"

namespace platform {

inline engine::Completion<HttpResponse> HttpGet(Transport& transport, std::string url) {
  return {[&transport, url = std::move(url)](std::function<void(HttpResponse)> done) {
    transport.Get(url, std::move(done));
  }};
}

}  // namespace platform
