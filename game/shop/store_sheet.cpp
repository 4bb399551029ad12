// Game: the store's purchase sheet, standing in for a phone's payment dialog when the sandbox store
// asks the player (windowed runs). It names the product and its price; BUY pays, CANCEL cancels.
#include <memory>
#include <string>

#include "engine/node.h"
#include "game/core/game.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"
#include "platform/store/store.h"

namespace game {

void Game::ShowStoreSheet(const platform::StoreProduct& product, std::function<void(bool buy)> answer) {
  // The answer is given once, whichever way the sheet goes (a button, the back key, or its view going).
  auto once = std::make_shared<std::function<void(bool)>>(std::move(answer));
  auto give = [once](bool buy) {
    if (!*once) return;
    auto f = std::move(*once);
    *once = nullptr;
    f(buy);
  };
  Popup::Look look;
  look.dim = 0.6f;
  look.title_size = 34;
  auto popup = Popup::Open(*this, currentView.Get(), "Store Sheet", "Sandbox Store", {520, 340}, look);
  engine::Node& panel = *popup->Panel();
  Place(CreateLabel(COMMON_FONT, product.title.empty() ? product.id : product.title, 32,
                    engine::Color::White(), {460, 50}, 4, 1),
        panel, {0, 60});
  Place(CreateLabel(NUMBER_FONT, product.price, 40, {1, 0.922f, 0.016f, 1}, {460, 60}, 4, 1), panel, {0, 0});
  engine::Node& buy = Place(
      CreateSpriteButton("Buy Button", "bt_green", {200, 70}, popup->Guard([give](Game&) { give(true); }), 1),
      panel, {-115, -110});
  Place(CreateLabel(BUTTON_FONT, "BUY", 30, engine::Color::White(), {200, 70}, 4, 1), buy, {0, 0});
  engine::Node& cancel = Place(CreateSpriteButton("Cancel Button", "bt_red", {200, 70},
                                                  popup->Guard([give](Game&) { give(false); }), 1),
                               panel, {115, -110});
  Place(CreateLabel(BUTTON_FONT, "CANCEL", 30, engine::Color::White(), {200, 70}, 4, 1), cancel, {0, 0});
  popup->SetBackAction([give](Game&) { give(false); });
}

}  // namespace game
