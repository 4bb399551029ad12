/*
 * Plays a social login against a sandbox server over HTTP. Init reads the kept token and fetches
 * the account list; a login then takes its account from the settings or from the picker, and
 * either way ends in FetchToken, which stores and saves the new token. The answers to these
 * requests check `alive` before they touch the object, since they may arrive late. _calls records
 * the operations as text, in the order they were made.
 */
#include "platform/social/social_sdk.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/http/url_escape.h"

namespace platform {

namespace {

// The token is kept as "user id" ":" "token"; anything else reads as no token.
std::optional<SocialAccessToken> ParseKeptToken(const std::string& kept) {
  // The first colon splits, so the token may hold more of them: "42:ab:c" gives user "42" and
  // token "ab:c". An empty half on either side reads as no token.
  auto colon = kept.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == kept.size()) return std::nullopt;
  return SocialAccessToken{kept.substr(0, colon), kept.substr(colon + 1)};
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : ",") + part;
  return out;
}

}  // namespace

SandboxSocialSdk::SandboxSocialSdk(Transport& transport, SandboxSocialSettings settings)
    : _transport(transport), _settings(std::move(settings)) {
  // Paths are simply appended to this URL, so it has to end in a slash.
  if (!_settings.graph_url.empty() && _settings.graph_url.back() != '/') _settings.graph_url += '/';
}

// May be called repeatedly. Once initialised, the callback runs at once, inside the call; while
// the request is under way it is queued and no second request is sent. A new visibility callback
// replaces the old one in either case.
void SandboxSocialSdk::Init(std::function<void()> initialised, std::function<void(bool)> visibility) {
  if (visibility) _visibility = std::move(visibility);
  if (_initialised) {
    if (initialised) initialised();
    return;
  }
  if (initialised) _whenInitialised.push_back(std::move(initialised));
  if (_initialising) return;
  _initialising = true;
  _calls.push_back("init");
  if (_settings.load_token) _token = ParseKeptToken(_settings.load_token());
  // The sandbox's account list is what the login sheet offers; without it the sheet is empty.
  _transport.Get(_settings.graph_url + "login/accounts", [this, alive = _alive](HttpResponse response) {
    if (!*alive) return;
    if (response.Succeeded()) {
      // With exceptions turned off, bad JSON gives a discarded value, for which is_object is
      // false. The null defaults below do the same for a missing field, so an incomplete account
      // is skipped.
      auto json = nlohmann::json::parse(response.body, nullptr, false);
      if (json.is_object() && json.contains("data") && json["data"].is_array())
        for (const auto& a : json["data"])
          if (a.is_object() && a.value("id", nlohmann::json()).is_string() &&
              a.value("name", nlohmann::json()).is_string())
            _accounts.push_back({a["id"].get<std::string>(), a["name"].get<std::string>()});
    }
    // Set even when the request failed, so callers are not left waiting, and set before the
    // callbacks run, so that one of them may log in straight away.
    _initialised = true;
    _initialising = false;
    auto waiting = std::move(_whenInitialised);
    // A moved-from vector has no promised content; clearing it makes sure that no callback is
    // kept.
    _whenInitialised.clear();
    for (auto& callback : waiting) callback();
  });
}

void SandboxSocialSdk::ActivateApp() {
  _calls.push_back("activate");
}

void SandboxSocialSdk::Shown(bool shown) {
  // `shown` speaks of the app, so the sheet is up exactly when the app is not shown.
  _sheetUp = !shown;
  if (_visibility) _visibility(shown);
}

void SandboxSocialSdk::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                                std::function<void(bool)> done) {
  // A login before Init has finished, or while the sheet is up, is ignored and `done` is not
  // called.
  if (!_initialised || _sheetUp) return;
  _calls.push_back("login " + Joined(permissions));
  if (_settings.scripted_account) {
    // An empty scripted account plays a user who declines.
    if (_settings.scripted_account->empty()) {
      if (done) done(false);
    } else {
      FetchToken(*_settings.scripted_account, std::move(done));
    }
    return;
  }
  if (!_picker) {
    if (done) done(false);
    return;
  }
  Shown(false);
  _picker(_accounts, [this, done = std::move(done)](std::optional<std::string> id) mutable {
    // Comes before the result, so that `done` already finds the sheet closed and may start another
    // login.
    Shown(true);
    if (id && !id->empty()) {
      FetchToken(*id, std::move(done));
    } else if (done) {
      done(false);
    }
  });
}

void SandboxSocialSdk::FetchToken(const std::string& id, std::function<void(bool)> done) {
  _calls.push_back("token " + id);
  _transport.Get(_settings.graph_url + "login/token?id=" + EscapeQueryValue(id),
                 [this, alive = _alive, done = std::move(done)](HttpResponse response) {
                   if (!*alive) return;
                   std::optional<SocialAccessToken> token;
                   if (response.Succeeded()) {
                     auto json = nlohmann::json::parse(response.body, nullptr, false);
                     if (json.is_object() && json.value("access_token", nlohmann::json()).is_string() &&
                         json.value("user_id", nlohmann::json()).is_string())
                       token = SocialAccessToken{json["user_id"].get<std::string>(),
                                                 json["access_token"].get<std::string>()};
                   }
                   // Both halves must be non-empty, which is also what ParseKeptToken demands when
                   // it reads the saved text back. On failure an earlier token stays in place.
                   bool ok = token && !token->user_id.empty() && !token->token.empty();
                   if (ok) {
                     _token = token;
                     if (_settings.save_token) _settings.save_token(token->user_id + ":" + token->token);
                   }
                   if (done) done(ok);
                 });
}

HttpRequestId SandboxSocialSdk::GraphGet(const std::string& path_and_query, HttpCompletion done) {
  _calls.push_back("graph " + path_and_query);
  // The path is appended as it stands, so the caller does the escaping.
  return _transport.Get(_settings.graph_url + path_and_query, std::move(done));
}

}  // namespace platform
