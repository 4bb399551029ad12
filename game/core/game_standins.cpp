// Game: operations whose subsystems have not landed yet, kept to the least that lets start-up,
// login and the lobby transitions run. Each one moves to its subsystem's topic file (and leaves
// this file) when that subsystem is built; the comment names where it goes.
//
// Each stand-in notes its call in StandInCalls(), so that the tests of the controller can see which
// subsystem step a transition asked for, and in which order.
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/scene.h"
#include "game/core/game.h"

namespace game {

std::vector<std::string>& StandInCalls() {
  static std::vector<std::string> calls;
  return calls;
}

namespace {

void Note(std::string call) {
  StandInCalls().push_back(std::move(call));
}

const char* Flag(bool value) {
  return value ? "true" : "false";
}

}  // namespace

// Rewarded videos (the ad network, shop/): a video loads at once when the flag says it fills, and
// is watched to the end when the other says so.
void RewardedAdsScript::LoadAd() {
  Note("LoadAd");
  _loaded = standInFill;
}
bool RewardedAdsScript::IsLoaded() const {
  return _loaded;
}
void RewardedAdsScript::ShowAd(std::function<void(bool)> callback) {
  Note("ShowAd");
  bool shown = _loaded;
  _loaded = false;
  if (callback) callback(shown && standInCompleted);
  if (shown) LoadAd();
}

// Banners (services/).
engine::Routine Game::RequestBannerInfo(bool show) {
  Note(std::string("RequestBannerInfo(") + Flag(show) + ")");
  co_return;
}

void Game::InitAds() {}  // ads (shop/)

}  // namespace game
