// Game: the sandbox social network's sign-in sheet. The game's time stands still while it is up
// (the SDK reports the game hidden), so the sheet has no animation: it is there at once.
#include <memory>

#include "engine/node.h"
#include "engine/render/text.h"
#include "game/core/game.h"
#include "game/social/facebook_script.h"
#include "game/ui/place.h"

namespace game {

void Game::ShowSignInSheet(const std::vector<platform::SocialAccount>& accounts,
                           platform::SocialSdk::PickDone done) {
  engine::Node* parent = currentView ? currentView.Get() : nullptr;
  engine::Node& root =
      CreateImage("Sign In Sheet", "", {S_WIDTH, S_HEIGHT + 2}, engine::Color(0, 0, 0, 0.6f), 0);
  if (parent) Place(root, *parent, {0, 0});
  const float rows = static_cast<float>(accounts.size());
  const engine::Vec2 size{460, 150 + 64 * rows};
  engine::Node& sheet = Place(CreateSpriteImage("Sheet", "popup", size, 1), root, W_POSITION);
  Place(CreateLabel("Title", BUTTON_FONT, "Log in to continue", 30, engine::Color::White(), {420, 50}, 4, 1),
        sheet, {0, size.y / 2 - 40});

  // One answer only: the first press wins and the sheet goes at once.
  auto answer = std::make_shared<platform::SocialSdk::PickDone>(std::move(done));
  engine::Ref<engine::Node> sheetRoot(root);
  auto pick = [answer, sheetRoot](std::optional<std::string> id) {
    if (!*answer) return;
    auto callback = std::move(*answer);
    *answer = nullptr;
    if (sheetRoot) sheetRoot->Destroy();
    callback(std::move(id));
  };
  float y = size.y / 2 - 100;
  for (const auto& account : accounts) {
    engine::Node& button =
        Place(CreateSpriteButton(
                  "Account " + account.id, "bt_blue", {380, 56}, [pick, id = account.id] { pick(id); }, 1),
              sheet, {0, y});
    Place(CreateLabel("Name", BUTTON_FONT, account.name, 26, engine::Color::White(), {360, 50}, 4, 1), button,
          {0, 0});
    y -= 64;
  }
  engine::Node& cancel = Place(CreateSpriteButton(
                                   "Cancel Button", "bt_gray", {200, 50}, [pick] { pick(std::nullopt); }, 1),
                               sheet, {0, y - 6});
  Place(CreateLabel("Label", BUTTON_FONT, "Cancel", 26, engine::Color::White(), {200, 50}, 4, 1), cancel,
        {0, 0});
}

// The intro's Facebook button: a successful login goes into the game's login with its token.
void Game::FBLogin() {
  if (!_facebookScript) return;
  engine::Ref<Game> self(this);
  _facebookScript->FBLogin(
      [self](const platform::SocialAccessToken& token) {
        if (self) self->Login(token.token, token.user_id);
      },
      nullptr);
}

}  // namespace game
