/*
 * Wraps the SDK's asynchronous calls so that answers are dropped once the bridge has gone. Init
 * stores the SDK and has to come first; Ready then gates login and graph reads, which do nothing
 * until the SDK reports itself initialised. The picture, name and friend requests build a path,
 * hand it to Graph and pick what they need out of the reply body. A failed request or a reply of
 * the wrong shape ends without a callback.
 */
#include "game/social/facebook_script.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/ref.h"
#include "engine/scene.h"
#include "platform/http/url_escape.h"

namespace game {

namespace {

const std::vector<std::string> READ_PERMISSIONS{"public_profile", "user_friends"};

// Follows the keys down one object at a time. With keys data and url, a body of
// {"data":{"url":"x"}} gives x; a missing key, a non-object on the way or a non-string at the end
// gives nullopt.
std::optional<std::string> StringAt(const std::string& body, std::initializer_list<const char*> keys) {
  // With exceptions turned off, a malformed body becomes a discarded value, which fails the type
  // tests below.
  auto json = nlohmann::json::parse(body, nullptr, false);
  const nlohmann::json* at = &json;
  for (const char* key : keys) {
    if (!at->is_object() || !at->contains(key)) return std::nullopt;
    at = &(*at)[key];
  }
  if (!at->is_string()) return std::nullopt;
  return at->get<std::string>();
}

}  // namespace

FacebookScript& FacebookScript::Init(platform::SocialSdk* sdk) {
  _sdk = sdk;
  if (!_sdk) return *this;
  if (_sdk->IsInitialized()) {
    _sdk->ActivateApp();
  } else {
    // Captured apart from self, so activation goes ahead even when this component has gone; the
    // SDK must outlive the callback.
    platform::SocialSdk* s = _sdk;
    engine::Ref<FacebookScript> self(this);
    _sdk->Init([s] { s->ActivateApp(); },
               [self](bool game_shown) {
                 // Scale 0 freezes the scene while the SDK hides the game, and 1 lets it run
                 // again.
                 if (self) self->GetScene().SetTimeScale(game_shown ? 1.0f : 0.0f);
               });
  }
  return *this;
}

platform::SocialSdk* FacebookScript::Ready() const {
  return _sdk && _sdk->IsInitialized() ? _sdk : nullptr;
}

bool FacebookScript::IsPlainId(const std::string& id) {
  // "12345" passes; an empty id, "12/me" and a run of 33 digits do not.
  return !id.empty() && id.size() <= 32 &&
         std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::optional<platform::SocialAccessToken> FacebookScript::FBAccessToken() const {
  return _sdk ? _sdk->CurrentAccessToken() : std::nullopt;
}

void FacebookScript::FBLogin(LoggedIn callbck_login, std::function<void()> callback_failed) {
  platform::SocialSdk* sdk = Ready();
  if (!sdk) return;
  engine::Ref<FacebookScript> self(this);
  sdk->LogInWithReadPermissions(READ_PERMISSIONS,
                                [self, sdk, callbck_login = std::move(callbck_login),
                                 callback_failed = std::move(callback_failed)](bool logged_in) {
                                  if (!self) return;
                                  auto token = sdk->CurrentAccessToken();
                                  // A login reported as successful but without a token counts as
                                  // failed, because callbck_login needs the token.
                                  if (logged_in && token) {
                                    if (callbck_login) callbck_login(*token);
                                  } else if (callback_failed) {
                                    callback_failed();
                                  }
                                });
}

void FacebookScript::Graph(const std::string& path, std::function<void(const platform::HttpResponse&)> use) {
  platform::SocialSdk* sdk = Ready();
  if (!sdk) return;
  engine::Ref<FacebookScript> self(this);
  sdk->GraphGet(path, [self, use = std::move(use)](platform::HttpResponse response) {
    // use is called untested, so it must not be empty; the callers here pass lambdas that test the
    // outer callback themselves.
    if (self && response.Succeeded()) use(response);
  });
}

void FacebookScript::FBProfilePicture(const std::string& facebook_id,
                                      std::function<void(std::shared_ptr<engine::Texture>)> callback) {
  if (!IsPlainId(facebook_id)) return;
  Graph(facebook_id + "/picture?type=square",
        [callback = std::move(callback)](const platform::HttpResponse& r) {
          auto texture = engine::Texture::Decode(r.body.data(), r.body.size());
          if (texture && callback) callback(std::move(texture));
        });
}

void FacebookScript::FBProfilePictureURL(const std::string& facebook_id,
                                         std::function<void(std::string)> callback) {
  if (!IsPlainId(facebook_id)) return;
  // With redirect=false the graph answers with JSON holding the picture's address, not with the
  // image itself.
  Graph(facebook_id + "/picture?type=square&redirect=false",
        [callback = std::move(callback)](const platform::HttpResponse& r) {
          if (auto url = StringAt(r.body, {"data", "url"}); url && callback) callback(*url);
        });
}

void FacebookScript::FBProfileName(const std::string& facebook_id, std::function<void(std::string)> callback,
                                   const std::string& access_token) {
  if (!IsPlainId(facebook_id)) return;
  std::string path = facebook_id + "?fields=name";
  // Escaping keeps characters such as & inside the token from starting another parameter.
  if (!access_token.empty()) path += "&access_token=" + platform::EscapeQueryValue(access_token);
  Graph(path, [callback = std::move(callback)](const platform::HttpResponse& r) {
    if (auto name = StringAt(r.body, {"name"}); name && callback) callback(*name);
  });
}

void FacebookScript::FBFriendList(std::function<void(std::vector<Friend>)> callback,
                                  const std::string& access_token) {
  std::string path = "me/friends";
  if (!access_token.empty()) path += "?access_token=" + platform::EscapeQueryValue(access_token);
  Graph(path, [callback = std::move(callback)](const platform::HttpResponse& r) {
    auto json = nlohmann::json::parse(r.body, nullptr, false);
    // The object test comes first because operator[] with a key throws on an array or a string.
    if (!json.is_object() || !json.contains("data") || !json["data"].is_array()) return;
    std::vector<Friend> friends;
    // Entries lacking a string id or name are skipped and the rest still delivered, so the
    // callback may receive an empty list.
    for (const auto& f : json["data"])
      if (f.is_object() && f.value("id", nlohmann::json()).is_string() &&
          f.value("name", nlohmann::json()).is_string())
        friends.emplace_back(f["id"].get<std::string>(), f["name"].get<std::string>());
    if (callback) callback(std::move(friends));
  });
}

}  // namespace game
