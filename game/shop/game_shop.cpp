// Game: the shop popup with its four tabs (chips, coins, power-ups, keys), the coin purchases of
// power-up and key packs, and the free-chips video button of the chips tab.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/shop/iap_manager.h"
#include "game/ui/animating.h"
#include "game/ui/number.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"
#include "game/ui/top_bar.h"
#include "game/ui/value_format.h"
#include "protocol/requests.h"

namespace game {
namespace {

// Indexed by mode - 1. The mode is also the product type that RefreshShopItems filters by, so the
// order here must match types 1 to 4.
const char* const TAB_NAMES[4] = {"CHIPS", "COINS", "POWERUPS", "KEYS"};
const engine::Color YELLOW(1, 0.922f, 0.016f);
const engine::Color CREAM(1, 1, 0.75f);
const engine::Color LIGHT_GREEN(0.5f, 1, 0.5f);
// The six power-ups of the "MY POWERUPS" box, in its order.
const Game::POWERUP MY_POWERUPS[6] = {Game::POWERUP::CHEST_CELL,  Game::POWERUP::COIN_CELL,
                                      Game::POWERUP::SINGLE_DAUB, Game::POWERUP::DOUBLE_DAUB,
                                      Game::POWERUP::TRIPLE_DAUB, Game::POWERUP::INSTANT_BINGO};

engine::Node& Label(engine::Node& parent, const std::string& font, const std::string& text, int32_t size,
                    engine::Color color, engine::Vec2 box, engine::Vec2 at) {
  return Place(Game::CreateLabel(font, text, size, color, box, 4, 1), parent, at);
}

engine::Node& Sprite(engine::Node& parent, const std::string& name, const std::string& sprite,
                     engine::Vec2 size, engine::Vec2 at, float scale = 1) {
  engine::Node& node = Place(Game::CreateSpriteImage(name, sprite, size, 0), parent, at);
  if (scale != 1) node.SetScale(scale);
  return node;
}

// "+20%" for a bonus of 20.
std::string BonusText(int32_t bonus_rate) {
  return "+" + std::to_string(bonus_rate) + "%";
}

// The last character of the store id decides the flag: an id ending in 3 is HOT, one ending in 6
// is BEST, and the rest get none. The flag hangs near the button's left edge; with three chip
// columns x is -320 / 3 + 50 = -56 in whole numbers.
void Flag(engine::Node& button, const std::string& store_id, int32_t c, int32_t half_width, bool chips) {
  // back() on an empty string is undefined, so an empty id is turned into a character that matches
  // no flag.
  const char last = store_id.empty() ? 0 : store_id.back();
  if (last != '3' && last != '6') return;
  const bool hot = last == '3';
  // Chip flags end in "s" and coin flags in "g", giving "Hot Flas" and "Hot Flag". Nodes are
  // looked up by these names, so the spelling has to stay.
  const std::string name = std::string(hot ? "Hot Fla" : "Best Fla") + (chips ? "s" : "g");
  engine::Node& flag =
      Place(Game::CreateSpriteImage(name, "flag_bg", {90, 30},
                                    hot ? engine::Color(0, 1, 0.25f) : engine::Color(1, 0, 0.5f), 1),
            button, {static_cast<float>(-half_width / c + 50), 75});
  Label(flag, Game::NUMBER_FONT, hot ? "HOT" : "BEST", 20,
        hot ? engine::Color(0, 0, 0.5f) : engine::Color(1, 1, 0), {90, 30}, {0, 0});
  if (!hot) flag.AddComponent<Animating>().TintLoop(0.5f, {0.75f, 0, 0, 1}, {1, 0, 1, 1}, "Image", 0);
}

}  // namespace

// Opens the shop on one tab, replacing a shop that is still open. A null view means the current
// one. A mode outside 1 to 4 still opens the popup, but with no pack, no lit tab and a bare "BUY "
// title.
void Game::ShowShop(engine::Ref<engine::Node> view, int32_t mode) {
  // Destroyed at once rather than closed, so two shops never exist side by side and the old one's
  // close handler cannot reset the new popupShop.
  if (popupShop) popupShop->DestroyImmediate();
  popupShop.Reset();
  if (!view) view = currentView;
  // Remembered now because the close handler needs the answer as it was at opening; currentView
  // may have changed by then.
  const bool overRound = view && view == gameView;
  Popup::Look look;
  look.dim = 0.5f;
  look.title_size = 40;
  look.title_color = YELLOW;
  look.plate_size = {450, 60};
  const std::string name = mode >= 1 && mode <= 4 ? TAB_NAMES[mode - 1] : "";
  auto popup = Popup::Open(*this, view.Get(), "Shop", "BUY " + name, {900, 480}, look);
  popupShop = engine::Ref<engine::Node>(*popup->Root());
  engine::Node& panel = *popup->Panel();
  panel.SetLocalPosition(panel.GetLocalPosition() + engine::Vec2{0, -60});
  if (engine::Node* plate = popup->Title() ? popup->Title()->GetParent() : nullptr)
    plate->SetLocalPosition({0, 190});
  if (_topBar) _topBar->ShowOver(view.Get(), true, overRound);

  // Holds what belongs to one tab. A tab change empties only this node, so the tab buttons, the
  // title and the close button survive.
  engine::Ref<engine::Node> box(Place(GetScene().CreateNode("Box"), panel, {0, 0}));
  engine::Ref<engine::Text> title(popup->Title() ? popup->Title()->GetComponent<engine::Text>() : nullptr);
  // Shared, because the click handlers are created while the list is still being filled. A handler
  // holding its own copy would know only the tabs made before it, and could not dim the others.
  auto tabs = std::make_shared<std::vector<engine::Ref<engine::Node>>>();
  for (int32_t m = 1; m <= 4; ++m) {
    engine::Ref<Game> self(this);
    engine::Node& tab = Place(CreateSpriteButton(
                                  "Tab Button", m == mode ? "tap_on" : "tap_off", {194, 65},
                                  [self, view, box, tabs, title, m] {
                                    if (!self) return;
                                    self->PlaySound(self->buttonSound, 1, 0);
                                    self->RefreshShopItems(view, box, *tabs, title, m);
                                  },
                                  1),
                              panel, {-300.0f + 200.0f * static_cast<float>(m - 1), 270});
    Label(tab, BUTTON_FONT, TAB_NAMES[m - 1], 30, CREAM, {194, 65}, {0, m == mode ? 0.0f : -5.0f});
    tabs->push_back(engine::Ref<engine::Node>(tab));
  }
  // Closing gives the top bar back to the room when the shop was over the round screen.
  engine::Node& close = popup->AddCloseButton([view, overRound](Game& g) {
    // Over the round screen the bar goes back under themeView if that exists, otherwise under the
    // view the shop was opened on. The flags passed here mirror those given to ShowOver.
    engine::Node* parent = overRound && g.themeView ? g.themeView.Get() : view.Get();
    if (g._topBar) g._topBar->HideBelow(parent, true, overRound);
    g.popupShop.Reset();
  });
  close.SetLocalPosition({485, 270});
  // The first fill takes the same path as a tap on a tab.
  RefreshShopItems(view, box, *tabs, title, mode);
}

// Rebuilds the content for one tab: empties the box, restyles the tabs, picks the products whose
// type equals the mode and lays them out. Modes 1 and 2 are sold for money in two rows, modes 3
// and 4 for coins in one row. ShowShop and the tab handlers both come through here.
void Game::RefreshShopItems(engine::Ref<engine::Node> view, engine::Ref<engine::Node> box,
                            std::vector<engine::Ref<engine::Node>> tabs, engine::Ref<engine::Text> title,
                            int32_t mode) {
  // A tab handler can outlive the popup, in which case there is nothing to fill.
  if (!box) return;
  // Runs from the last child to the first, so removing one does not shift the indices still to be
  // visited.
  for (size_t i = box->ChildCount(); i-- > 0;) box->GetChild(i).DestroyImmediate();
  for (size_t k = 0; k < tabs.size(); ++k) {
    if (!tabs[k]) continue;
    const bool on = static_cast<int32_t>(k) + 1 == mode;
    if (auto* image = tabs[k]->GetComponent<engine::Image>())
      image->SetSprite(GetSprite(on ? "tap_on" : "tap_off"));
    // Child 0 is the label ShowShop put on the tab; it sits 5 lower while the tab is not selected.
    if (tabs[k]->ChildCount() > 0) tabs[k]->GetChild(0).SetLocalPosition({0, on ? 0.0f : -5.0f});
  }
  if (mode < 1 || mode > 4) return;
  if (title) title->SetText(std::string("BUY ") + TAB_NAMES[mode - 1]);

  // These pointers lead into _productData and hold only during this call, so the click handlers
  // below capture copies instead.
  std::vector<const protocol::ProductData*> packs;
  for (const auto& p : _productData)
    if (p.type == mode) packs.push_back(&p);
  const int32_t n = static_cast<int32_t>(packs.size());
  engine::Ref<Game> self(this);

  if (mode == 1 || mode == 2) {
    const bool chips = mode == 1;
    box->SetLocalPosition({0, -30});
    // The packs fill two rows, the upper one taking the odd pack: 6 packs give 3 columns, 5 give 3
    // above and 2 below, and 1 stands alone in the upper row.
    const int32_t c = (n + 1) / 2;
    // F is half the distance between columns. Three chip columns give 324 / 3 = 108, so they lie
    // 216 apart at -296, -80 and 136 once shifted. With no packs c is 0, and the check avoids
    // dividing by it.
    const int32_t F = c > 0 ? (chips ? 324 : 400) / c : 0;
    // Moves the chip packs left to make room for the video button. The right column then ends at
    // 136 + 104 = 240, and the button begins at 323 - 77 = 246.
    const int32_t shift = chips ? -80 : 0;
    for (int32_t k = 0; k < n; ++k) {
      const auto& pack = *packs[k];
      const std::string store_id = PREFIX + pack.product_id.value_or("");
      std::string price = pack.price.value_or("");
      // The catalogue's price is only the fallback; where the store knows the product, its own
      // price is shown.
      if (_iapManager)
        if (auto product = _iapManager->LoadProduct(store_id)) price = product->price;
      // Rows fill from the left: with 3 columns, pack 4 lands in column 1 of row 1, at x -80 and y
      // -90.
      const int32_t column = k % c, row = k / c;
      engine::Node& button = Place(
          CreateSpriteButton(
              "Buy Button", "shop_box", {static_cast<float>(2 * F - (chips ? 8 : 10)), 170},
              [self, store_id] {
                if (self) self->PurchaseStoreProduct(store_id);
              },
              1),
          *box, {static_cast<float>(F * (1 - c + 2 * column) + shift), static_cast<float>(90 - 180 * row)});
      Sprite(button, "Icon", chips ? "icon_chip" : "icon_coin", {0, 0}, {chips ? -50.0f : -60.0f, 20}, 0.65f);
      const float x = chips ? 45 : 55;
      // With a bonus, the base quantity appears struck out above the total, with the percentage
      // beside it. Without one, the total equals the base and stands alone.
      if (pack.bonus_rate > 0) {
        Label(button, NUMBER_FONT, FormatThousands(pack.quantity), 25, {1, 1, 1, 0.75f}, {150, 30}, {x, 55});
        Place(CreateImage("Strike", "", {chips ? 80.0f : 120.0f, 2}, {1, 0, 0, 0.75f}, 0), button, {x, 55});
        Label(button, NUMBER_FONT, BonusText(pack.bonus_rate), 25, LIGHT_GREEN, {150, 30},
              {chips ? 45.0f : 60.0f, 30});
      }
      // Single precision, as the total has always been computed (360 at 20 % is 432).
      const float total =
          (static_cast<float>(pack.bonus_rate) / 100.0f + 1.0f) * static_cast<float>(pack.quantity);
      // Rounded to the nearest whole number, so a float product a hair too low is not shown one
      // short: 1700 at 40 % reads 2,380.
      Label(button, NUMBER_FONT, FormatThousands(static_cast<int64_t>(std::lround(total))), 30, CREAM,
            {chips ? 120.0f : 150.0f, 40}, {x, 0});
      engine::Node& plate =
          Sprite(button, "Price", "bt_purple", {static_cast<float>(2 * F - 30), 45}, {0, -50});
      Label(plate, NUMBER_FONT, price, 30, engine::Color::White(),
            {static_cast<float>((chips ? 680 : 800) / c), 45}, {0, 0});
      Flag(button, store_id, c, chips ? 320 : 400, chips);
    }
    if (chips) {
      // Created without a handler, because the handler needs the ad component, which can only be
      // added once the button exists.
      engine::Node& video = Place(
          CreateSpriteButton("Rewarded Ad Button", "shop_box_light", {154, 350}, nullptr, 1), *box, {323, 0});
      auto& ad = video.AddComponent<RewardedAdsScript>();
      // Loading starts when the tab is built, to give the ad time to be ready before the tap.
      ad.LoadAd();
      video.GetComponent<engine::Button>()->AddOnClick([self, view, ad = engine::Ref(&ad)] {
        if (self) self->WatchFreeChipVideo(view, ad);
      });
      Sprite(video, "Video", "video", {49, 51}, {0, 120});
      Label(video, COMMON_FONT, "WATCH\nVIDEO\n&\nEARN\n      x" + std::to_string(FREECHIP_REWARD), 25, CREAM,
            {120, 200}, {0, 20});
      Sprite(video, "Chip", "icon_chip", {0, 0}, {-20, -32}, 0.3f);
      engine::Node& earn = Sprite(video, "Earn", "bt_orange", {134, 100}, {0, -115});
      Sprite(earn, "Chip", "icon_chip", {0, 0}, {-42, 0}, 0.3f);
      Label(earn, BUTTON_FONT, "EARN", 27, engine::Color::White(), {80, 40}, {15, 0});
    }
    return;
  }

  // Power-ups and keys share one row 720 wide. Three packs give w 240 and half 120, with centres
  // at -240, 0 and 240; a single pack sits at 0. The checks avoid dividing by zero when there is
  // no pack.
  const int32_t w = n > 0 ? 720 / n : 0;
  const int32_t half = n > 0 ? 360 / n : 0;
  box->SetLocalPosition({0, mode == 3 ? 30.0f : -50.0f});
  for (int32_t k = 0; k < n; ++k) {
    // A copy, since the click handler keeps it after this call and the catalogue may have been
    // replaced by then.
    const protocol::ProductData pack = *packs[k];
    engine::Node& button = Place(CreateSpriteButton(
                                     "Buy Button", "shop_box", {static_cast<float>(2 * half - 10), 240},
                                     [self, view, pack] {
                                       if (self) self->ShopItems(view, pack);
                                     },
                                     1),
                                 *box, {static_cast<float>((720 * k + 360 * (1 - n)) / n), 0});
    if (mode == 3) {
      Sprite(button, "Icon", "icon_powerup", {100, 100}, {0, 40});
      Label(button, NUMBER_FONT, "x" + FormatThousands(pack.quantity), 30, CREAM,
            {static_cast<float>(w - 10), 40}, {0, -20});
    } else {
      Sprite(button, "Icon", "icon_key", {0, 0}, {-20, 20});
      Label(button, NUMBER_FONT, "x" + FormatThousands(pack.quantity), 30, CREAM, {static_cast<float>(w), 40},
            {60, 15});
    }
    engine::Node& plate =
        Sprite(button, "Price", "bt_purple", {static_cast<float>(2 * half - 30), 45}, {0, -80});
    // Keeps the coin 25 inside the plate's left edge for any number of packs: the edge is at 15 -
    // half, the coin at 40 - half.
    Sprite(plate, "Coin", "icon_coin", {0, 0}, {static_cast<float>(40 - half), 0}, 0.35f);
    Label(plate, NUMBER_FONT, FormatThousands(pack.coin), 30, engine::Color::White(),
          {static_cast<float>(mode == 3 ? w - 30 : w), 45}, {15, 0});
  }
  if (mode == 3) {
    engine::Node& inner =
        Place(CreateSpriteImage("Inner Box", "popup_box", {710, 100}, {0, 0, 0, 0.6f}, 1), *box, {0, -200});
    Label(inner, NUMBER_FONT, "MY POWERUPS", 30, YELLOW, {400, 40}, {0, 50});
    for (int32_t i = 0; i < 6; ++i) {
      // Spreads six icons evenly about the centre, from -283 to 283 in whole numbers.
      const float x = static_cast<float>((680 * i - 1700) / 6);
      const auto kind = static_cast<int32_t>(MY_POWERUPS[i]);
      Sprite(inner, "Powerup", PowerupSpriteName(kind), {0, 0}, {x, 0}, 0.7f);
      engine::Node& count = Place(CreateSpriteImage("Count", "round_8", {70, 44}, engine::Color::Black(), 1),
                                  inner, {x + 30, -20});
      count.SetScale(0.7f);
      engine::Node& label = Label(count, NUMBER_FONT, "", 35, engine::Color::White(), {70, 44}, {0, 0});
      auto& number = label.AddComponent<Number>();
      // Shows 0 without an account, or when the account's list is too short to hold this kind.
      number.SetNumber(_userData && kind < static_cast<int32_t>(_userData->powerups.size())
                           ? _userData->powerups[kind]
                           : 0,
                       0);
      // Registered under its kind, which is the index into _userData->powerups, and not under its
      // position in the box.
      texts_powerups.emplace_back(engine::Ref<engine::Text>(label.GetComponent<engine::Text>()), kind);
    }
  } else {
    engine::Node& inner =
        Place(CreateSpriteImage("Inner Box", "popup_box", {static_cast<float>(2 * half - 10), 60},
                                {0, 0, 0, 0.6f}, 1),
              *box, {240, 160});
    engine::Node& label = Label(inner, NUMBER_FONT, std::to_string(_userData ? _userData->key : 0), 35,
                                YELLOW, {200, 45}, {-20, 0});
    label.AddComponent<Number>().SetNumber(_userData ? _userData->key : 0, 0);
    // UpdatePurchase writes the new key count through this list. It first drops the entries whose
    // nodes died with an earlier tab.
    texts_key.emplace_back(label.GetComponent<engine::Text>());
    Sprite(inner, "Key", "icon_key", {0, 0}, {static_cast<float>(half - 50), 0}, 0.5f);
  }
}

// Buys a pack with coins. A price equal to the balance is enough: 1000 coins buy a pack of 1000,
// 999 do not. The balance is not lowered here; the new figures are shown by UpdatePurchase after
// the server's answer. Without an account, or with a price of zero or less, the player gets the
// alert instead.
void Game::ShopItems(engine::Ref<engine::Node> view, const protocol::ProductData& product) {
  if (_userData && product.coin > 0 && _userData->coin >= product.coin) {
    PlaySound(coinDropSound, 1, 0);
    // Copied out because the answer arrives later, when the product reference may no longer be
    // valid.
    const std::string id = product.product_id.value_or("");
    const int32_t type = product.type;
    SendRequest(protocol::requests::SetItemPurchase(_userData->user_id, PREFIX, id),
                [self = engine::Ref<Game>(this), id, type](int32_t result, const std::string&) {
                  if (self) self->UpdatePurchase(result, id, type);
                });
    return;
  }
  engine::Ref<Game> self(this);
  ShowAlert(
      view ? view : currentView, "NOT ENOUGH COINS", "You need more coins to buy the item.", "BUY COINS",
      [self] {
        // Opens the coins tab on the view that is current when the button is pressed; ShowShop
        // removes the present shop first.
        if (self) self->ShowShop(self->currentView, 2);
      },
      true, true);
}

// The ad lives on the video button, so its reference goes empty once the tab is rebuilt or the
// shop closed. That case gets the same alert as an ad that has not loaded.
void Game::WatchFreeChipVideo(engine::Ref<engine::Node> view, engine::Ref<RewardedAdsScript> ad) {
  PlaySound(buttonSound, 1, 0);
  if (!ad || !ad->IsLoaded()) {
    ShowAlert(view ? view : currentView, "Not Ready", "Ad is not ready yet. Please try a little later.", "OK",
              nullptr, false, false);
    return;
  }
  ad->ShowAd([self = engine::Ref<Game>(this)](bool earned) {
    // A video that ends without being earned grants nothing.
    if (self && earned) self->CollectFreeChip(FREECHIP_REWARD);
  });
}

}  // namespace game
