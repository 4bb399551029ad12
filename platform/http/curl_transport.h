#pragma once
// The real HTTP client: libcurl's multi interface, driven by Pump() from the frame loop, so no
// thread of ours ever waits on the network. HTTPS certificates are always verified.

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/http/transport.h"

namespace platform {

struct CurlSettings {
  // Both limits end a request as a connection error whose text starts "Request timeout". The game's own
  // request layer waits without a limit, so a stalled server would otherwise hang the loading overlay for
  // ever.
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds transfer_timeout{30'000};
  size_t max_body_bytes = 64u << 20;  // larger bodies end as a data processing error
  std::string ca_file;                // extra trust anchor file (empty: the system store)
};

class CurlTransport final : public Transport {
 public:
  explicit CurlTransport(CurlSettings settings = {});
  ~CurlTransport() override;  // cancels what is still in flight; no completion runs
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  HttpRequestId Get(const std::string& url, HttpCompletion done) override;
  void Cancel(HttpRequestId id) override;
  void Pump() override;
  size_t InFlight() const override { return _transfers.size(); }

  // Blocks up to `at_most` until a transfer has something to do; for idle loops and tests.
  void WaitForActivity(std::chrono::milliseconds at_most);

  const CurlSettings& Settings() const { return _settings; }

  struct Transfer;  // one request in flight; defined in the source

 private:
  void Finish(Transfer& transfer, int curl_code);

  CurlSettings _settings;
  void* _multi = nullptr;  // CURLM*, kept opaque so users need no curl headers
  HttpRequestId _next_id = 1;
  std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>> _transfers;
};

}  // namespace platform
