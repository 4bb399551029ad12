// IAPManager: the game's side of the phone's store. It learns the products, starts one purchase at a
// time and reports each outcome to a callback (code, message): 0 with
// "product||purchase time||transaction||receipt" for a completed purchase, 404 with a message to show
// otherwise. A completed transaction stays unfinished at the store until ConfirmPurchase (after the
// game server credited it), so a purchase whose credit never arrived comes back at the next start.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "platform/store/store.h"

namespace game {

class IAPManager : public engine::Component {
 public:
  using Callback = std::function<void(int32_t code, const std::string& message)>;

  explicit IAPManager(platform::Store* store) : _store(store) {}
  const char* TypeName() const override { return "IAPManager"; }
  void Update(float dt) override;

  // Registers the ids and starts the store's initialisation; nothing when already initialised. A
  // failed initialisation is tried again by the next PurchaseProduct or LoadProduct.
  void InitializePurchasing(std::vector<std::string> ids, Callback defaultCallback);
  bool IsInitialized() const { return _initialized; }
  void PurchaseProduct(const std::string& productId, Callback purchaseCallback);
  // The store's product (with its localized price) when initialised and on sale.
  std::optional<platform::StoreProduct> LoadProduct(const std::string& productId);
  // The game server has credited the transaction: the store may finish it.
  void ConfirmPurchase(const std::string& transactionId);
  // Successes that found no callback to take them; delivered once a default callback is set.
  size_t Undelivered() const { return _undelivered.size(); }

  static std::string SuccessMessage(const platform::StoreTransaction& t);

 private:
  void Initialize();
  void ProcessPurchase(const platform::StoreTransaction& t);
  void OnPurchaseFailed(const std::string& reason);

  platform::Store* _store;
  std::vector<std::string> _ids;
  Callback _purchaseCallback, _defaultCallback;
  bool _initialized = false, _initializing = false, _registered = false;
  std::vector<platform::StoreTransaction> _undelivered;
};

}  // namespace game
