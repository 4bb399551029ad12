// Game: store purchases (chip and coin packs, event offers) from the tap to the server's credit, and
// the refresh of every balance after a purchase.
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/node.h"
#include "engine/render/text.h"
#include "game/core/game.h"
#include "game/round/statics.h"
#include "game/round/user_round_data.h"
#include "game/shop/iap_manager.h"
#include "game/ui/number.h"
#include "platform/device/device.h"
#include "protocol/requests.h"

namespace game {
namespace {

// The store's success message: product, time, transaction, receipt. The receipt is the rest of the
// text, so a receipt that itself holds "||" arrives whole.
std::vector<std::string> SplitPurchase(const std::string& message) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (fields.size() < 3) {
    size_t at = message.find("||", start);
    if (at == std::string::npos) break;
    fields.push_back(message.substr(start, at - start));
    start = at + 2;
  }
  fields.push_back(message.substr(start));
  return fields;
}

}  // namespace

void Game::InitializePurchasing(const std::vector<std::string>& product_ids) {
  if (!_iapManager) return;
  _iapManager->InitializePurchasing(product_ids,
                                    [self = engine::Ref<Game>(this)](int32_t code, const std::string& m) {
                                      if (self) self->ResultPurchase(code, m);
                                    });
}

void Game::PurchaseStoreProduct(const std::string& store_product_id) {
  PlaySound(buttonSound, 1, 0);
  if (isPurchasing) {
    ShowAlert(currentView, "Purchasing", "Purchase is still processing.", "TRY LATER", nullptr, false, false);
    return;
  }
  if (!_iapManager) {
    ShowAlert(currentView, "Purchase Failed", "Purchase Failed. Not initialized.", "BUY LATER", nullptr,
              false, false);
    return;
  }
  isPurchasing = true;
  _iapManager->PurchaseProduct(store_product_id,
                               [self = engine::Ref<Game>(this)](int32_t code, const std::string& m) {
                                 if (self) self->ResultPurchase(code, m);
                               });
}

void Game::ResultPurchase(int32_t code, const std::string& message) {
  // Cleared on every path, so a failure can never leave every later purchase "still processing".
  isPurchasing = false;
  if (code == PURCHASE_DEFERRED) {
    ShowAlert(currentView, "Purchase Pending",
              "The purchase waits for approval. It is delivered once approved.", "OK", nullptr, false, false);
    return;
  }
  if (code != 0) {
    ShowAlert(currentView, "Purchase Failed", message, "BUY LATER", nullptr, false, false);
    return;
  }
  auto fields = SplitPurchase(message);
  if (fields.size() < 4 || fields[2].empty()) {
    ShowAlert(currentView, "Purchase Failed", "The store's answer could not be read. Please try later.",
              "BUY LATER", nullptr, false, false);
    return;
  }
  // Without an account nothing can be credited yet; the store keeps the transaction for the next start.
  if (!_userData) return;
  const std::string product = fields[0], transaction = fields[2];
  bool sent = SendRequest(
      protocol::requests::SetIAPurchase(_userData->user_id, product, fields[1], transaction, APP_ID,
                                        PROJECT_VERSION, fields[3]),
      [self = engine::Ref<Game>(this), product, transaction](int32_t result, const std::string& answer) {
        if (!self) return;
        // Finished at the store only once credited: a lost answer brings it back at the next start.
        if (result > 0 && self->_iapManager) self->_iapManager->ConfirmPurchase(transaction);
        if (result <= 0)
          self->ShowAlert(self->currentView, "Purchase Failed",
                          answer.empty() ? "The purchase could not be credited." : answer, "OK", nullptr,
                          false, false);
        self->UpdatePurchase(result, product, -1);
      });
  if (!sent)
    ShowAlert(currentView, "Purchase Failed",
              "The purchase could not be sent. It is sent again at the next start.", "OK", nullptr, false,
              false);
}

int64_t Game::ChipsShown() const {
  if (!_userData) return 0;
  int64_t chips = _userData->chip;
  const auto& round = Statics::UserRoundData;
  if (currentView && currentView == gameView && isPlaying && round && _themeData && _theme >= 0 &&
      _theme < static_cast<int32_t>(_themeData->size()) && (*_themeData)[_theme].type == 1)
    chips -= std::max<int64_t>(0, round->used_chip - _card);
  return chips;
}

void Game::UpdatePurchase(int32_t result, const std::string& product_id, int32_t type) {
  (void)product_id, (void)type;
  EndLoading();
  if (result <= 0 || !_userData) return;
  PlaySound(engine::AudioDevice::Current().LoadClip("Sounds/purchase"), 1, 0);
  const int64_t chips = ChipsShown();
  std::erase_if(texts_chip, [](const engine::Ref<Number>& n) { return !n; });
  for (auto& n : texts_chip) n->SetNumber(chips, 0);
  std::erase_if(texts_coin, [](const engine::Ref<Number>& n) { return !n; });
  for (auto& n : texts_coin) n->SetNumber(_userData->coin, 0);
  std::erase_if(texts_key, [](const engine::Ref<engine::Text>& t) { return !t; });
  for (auto& t : texts_key) {
    t->SetText(std::to_string(_userData->key));
    if (auto* number = t->GetNode().GetComponent<Number>()) {
      number->SetNumber(_userData->key, 0);
      number->Popup(1, 2);
    }
  }
  UpdatePowerupTexts();
  // A power-up bought while the round's offer is the shop shortcut is offered at once; an offered
  // power-up or the cool-down stays as it is.
  PowerupsBought();
}

}  // namespace game
