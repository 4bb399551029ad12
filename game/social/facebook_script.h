#pragma once
// FacebookScript: the game's bridge to the social-network SDK. The scene holds one for the login
// and the player's own picture; the gift screen adds one to each entry it shows. Every request
// keeps its own callback, so two requests in flight on one bridge each reach the caller that made
// them. Ids go into graph paths only when they are plain digit ids: anything else is refused
// (no request, no callback), so a server-sent id can never change which request is made.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/render/texture.h"
#include "platform/social/social_sdk.h"

namespace game {

class FacebookScript : public engine::Component {
 public:
  struct Friend {
    std::string id, name;
    Friend(std::string i, std::string n) : id(std::move(i)), name(std::move(n)) {}
  };
  using LoggedIn = std::function<void(const platform::SocialAccessToken&)>;

  // `sdk` may be null (no social network in this build): every call then does nothing.
  FacebookScript& Init(platform::SocialSdk* sdk);

  std::optional<platform::SocialAccessToken> FBAccessToken() const;
  void FBLogin(LoggedIn callbck_login, std::function<void()> callback_failed);
  void FBProfilePicture(const std::string& facebook_id,
                        std::function<void(std::shared_ptr<engine::Texture>)> callback);
  void FBProfilePictureURL(const std::string& facebook_id, std::function<void(std::string)> callback);
  void FBProfileName(const std::string& facebook_id, std::function<void(std::string)> callback,
                     const std::string& access_token);
  void FBFriendList(std::function<void(std::vector<Friend>)> callback, const std::string& access_token);
  void FBInviteFriends(std::function<void()>) {}

  // A social id that may name a graph path or a file: digits only, at most 32.
  static bool IsPlainId(const std::string& id);

  const char* TypeName() const override { return "FacebookScript"; }

 private:
  platform::SocialSdk* Ready() const;
  // A graph GET whose answer (a success) reaches `use` while this bridge still stands.
  void Graph(const std::string& path, std::function<void(const platform::HttpResponse&)> use);

  platform::SocialSdk* _sdk = nullptr;
};

}  // namespace game
