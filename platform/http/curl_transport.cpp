/*
 * Runs HTTP GET requests on one curl multi handle without blocking the caller. Get sets up an easy
 * handle and stores its Transfer in `_transfers`; Pump lets curl make progress, takes finished
 * transfers out of the map and passes them to Finish, which builds the response and calls the
 * completion. Completions therefore run only from Pump, never from Get, Cancel or the destructor.
 * No lock guards the map or the handles, so calls on one transport must not overlap between
 * threads.
 */
#include "platform/http/curl_transport.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>
#include <vector>

namespace platform {

// curl keeps raw pointers to this object and to its error buffer, so it must stay at one address
// until the easy handle is cleaned up. Holding it by unique_ptr keeps that true when the map
// rehashes.
struct CurlTransport::Transfer {
  HttpRequestId id = 0;
  CURL* easy = nullptr;
  HttpCompletion done;
  std::string body;
  std::string status_line;
  bool body_too_large = false;
  size_t max_body_bytes = 0;
  // Starts zeroed, so Finish can tell from the first character whether curl wrote a message.
  char error_buffer[CURL_ERROR_SIZE] = {};
};

namespace {

// curl's global setup is per process, while transports may be created repeatedly and on different
// threads; the flag makes it run once.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* Multi(void* handle) {
  return static_cast<CURLM*>(handle);
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<CurlTransport::Transfer*>(user);
  const size_t bytes = size * count;
  // A body of exactly the limit is accepted. With a limit of 100 and 60 bytes stored, 40 more fit
  // but 41 stop the transfer.
  if (transfer->body.size() + bytes > transfer->max_body_bytes) {
    transfer->body_too_large = true;
    return 0;  // makes curl stop with a write error
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// Keeps the last status line (after redirects), used as the error text of a failing status.
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<CurlTransport::Transfer*>(user);
  const size_t bytes = size * count;
  std::string_view line(data, bytes);
  // Each answer in a redirect chain starts with its own status line, so a later one overwrites the
  // earlier one.
  if (line.starts_with("HTTP/")) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    transfer->status_line = std::string(line);
  }
  return bytes;
}

HttpOutcome OutcomeOf(CURLcode code, bool body_too_large) {
  // Checked first because the flag names the exact cause, whatever code curl reports after
  // WriteBody refused the data.
  if (body_too_large) return HttpOutcome::DataProcessingError;
  switch (code) {
    case CURLE_WRITE_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_OUT_OF_MEMORY:
      return HttpOutcome::DataProcessingError;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_PARTIAL_FILE:
      return HttpOutcome::ProtocolError;
    // Covers failed lookups, refused connections, timeouts, TLS failures and schemes that are not
    // permitted.
    default:
      return HttpOutcome::ConnectionError;
  }
}

}  // namespace

CurlTransport::CurlTransport(CurlSettings settings) : _settings(std::move(settings)) {
  GlobalInit();
  _multi = curl_multi_init();
}

// Every easy handle has to leave the multi handle before either is cleaned up, so the multi handle
// goes last.
CurlTransport::~CurlTransport() {
  for (auto& [id, transfer] : _transfers) {
    curl_multi_remove_handle(Multi(_multi), transfer->easy);
    curl_easy_cleanup(transfer->easy);
  }
  _transfers.clear();
  curl_multi_cleanup(Multi(_multi));
}

HttpRequestId CurlTransport::Get(const std::string& url, HttpCompletion done) {
  auto transfer = std::make_unique<Transfer>();
  transfer->id = _next_id++;
  transfer->done = std::move(done);
  transfer->max_body_bytes = _settings.max_body_bytes;
  CURL* easy = curl_easy_init();
  transfer->easy = easy;

  // curl copies string options, so `url` need not outlive this call.
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ReadHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error_buffer);
  // Keeps curl from using signals for timeouts, which would affect the whole process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(_settings.connect_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(_settings.transfer_timeout.count()));
  // Only web addresses: a server-provided link must not reach file:// or other schemes.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirect targets have their own scheme list; the line above covers only the first URL.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate matches the host name; checking the chain alone would accept a
  // valid certificate of another host.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!_settings.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, _settings.ca_file.c_str());

  // Copied now because `transfer` is empty once it has moved into the map.
  const HttpRequestId id = transfer->id;
  curl_multi_add_handle(Multi(_multi), easy);
  _transfers.emplace(id, std::move(transfer));
  return id;
}

// An unknown, finished or already cancelled id is ignored. Completions may call this, since Pump
// looks each id up again before using it.
void CurlTransport::Cancel(HttpRequestId id) {
  auto found = _transfers.find(id);
  if (found == _transfers.end()) return;
  curl_multi_remove_handle(Multi(_multi), found->second->easy);
  curl_easy_cleanup(found->second->easy);
  _transfers.erase(found);
}

void CurlTransport::Pump() {
  if (_transfers.empty()) return;
  int running = 0;
  curl_multi_perform(Multi(_multi), &running);

  // Collect first: a completion may send or cancel requests, which changes _transfers.
  std::vector<std::pair<HttpRequestId, CURLcode>> finished;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(Multi(_multi), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* transfer = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    // Only the id and result are kept: the message belongs to curl and does not survive removing
    // the handle.
    if (transfer) finished.emplace_back(transfer->id, message->data.result);
  }
  for (const auto& [id, code] : finished) {
    auto found = _transfers.find(id);
    if (found == _transfers.end()) continue;  // cancelled by an earlier completion
    // Taken out of the map before the completion runs, so InFlight no longer counts it and
    // cancelling its own id does nothing.
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    _transfers.erase(found);
    curl_multi_remove_handle(Multi(_multi), transfer->easy);
    // Must precede the cleanup, as Finish still reads the status from the easy handle.
    Finish(*transfer, code);
    curl_easy_cleanup(transfer->easy);
  }
}

void CurlTransport::Finish(Transfer& transfer, int curl_code) {
  const auto code = static_cast<CURLcode>(curl_code);
  HttpResponse response;
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  response.status = status;
  if (code == CURLE_OK) {
    // A completed transfer can still fail: 404 and 500 become protocol errors, while any status
    // below 400 is a success.
    response.outcome = status >= 400 ? HttpOutcome::ProtocolError : HttpOutcome::Success;
    if (status >= 400) {
      response.error =
          transfer.status_line.empty() ? "HTTP status " + std::to_string(status) : transfer.status_line;
    }
  } else {
    response.outcome = OutcomeOf(code, transfer.body_too_large);
    if (transfer.body_too_large) {
      response.error = "Answer body exceeds " + std::to_string(transfer.max_body_bytes) + " bytes";
    } else {
      response.error = transfer.error_buffer[0] ? transfer.error_buffer : curl_easy_strerror(code);
      // One recognisable text for both limits, whichever phase ran out.
      if (code == CURLE_OPERATION_TIMEDOUT) response.error = "Request timeout: " + response.error;
    }
  }
  // Handed over on failure too, so a 500 answer keeps its body and a broken transfer keeps what
  // had arrived.
  response.body = std::move(transfer.body);
  if (transfer.done) transfer.done(std::move(response));
}

// Only waits; the caller must still call Pump to move data and run completions. Returns at once
// when nothing is in flight.
void CurlTransport::WaitForActivity(std::chrono::milliseconds at_most) {
  if (_transfers.empty()) return;
  int ready = 0;
  curl_multi_poll(Multi(_multi), nullptr, 0, static_cast<int>(at_most.count()), &ready);
}

}  // namespace platform
