/*
 * Turns the store's events into calls on one of two callbacks. PurchaseProduct parks the caller's
 * callback, and the store's answer takes it out again through ProcessPurchase or OnPurchaseFailed.
 * Transactions that come in through the listener share ProcessPurchase and fall back to the
 * default callback. The parked callback doubles as the busy mark, so each path that ends a
 * purchase clears it. InitializePurchasing has to supply the ids before another call can bring the
 * store up.
 */
#include "game/shop/iap_manager.h"

#include "engine/ref.h"
#include "platform/log.h"

namespace game {
namespace {
constexpr int32_t FAILED = 404;
}

std::string IAPManager::SuccessMessage(const platform::StoreTransaction& t) {
  return t.product_id + "||" + t.purchase_time + "||" + t.transaction_id + "||" + t.receipt;
}

void IAPManager::Update(float dt) {
  if (_store) _store->Tick(dt);
}

void IAPManager::InitializePurchasing(std::vector<std::string> ids, Callback defaultCallback) {
  _defaultCallback = std::move(defaultCallback);
  // Successes that arrived with nobody to take them go to the new default callback.
  auto waiting = std::move(_undelivered);
  // The list is moved out and emptied before the replay because ProcessPurchase appends to
  // _undelivered again when the new callback is empty, which must not disturb the loop.
  _undelivered.clear();
  for (const auto& t : waiting) ProcessPurchase(t);
  if (_initialized) return;
  _ids = std::move(ids);
  Initialize();
}

void IAPManager::Initialize() {
  if (!_store || _initializing || _initialized || _ids.empty()) return;
  // The flag survives a failed attempt, so a retry does not set the listener again.
  if (!_registered) {
    _registered = true;
    _store->SetListener([self = engine::Ref<IAPManager>(this)](const platform::StoreTransaction& t) {
      if (self) self->ProcessPurchase(t);
    });
  }
  // Set before the call: a store that answers at once would otherwise have its cleared flag
  // overwritten with true.
  _initializing = true;
  _store->Initialize(_ids, [self = engine::Ref<IAPManager>(this)](bool ok) {
    if (!self) return;
    self->_initializing = false;
    self->_initialized = ok;
    if (!ok)
      platform::Log(platform::LogLevel::Warning, "store: initialisation failed; it is tried again later");
  });
}

void IAPManager::PurchaseProduct(const std::string& productId, Callback purchaseCallback) {
  auto report = [&](const std::string& message) {
    if (purchaseCallback) purchaseCallback(FAILED, message);
  };
  if (_purchaseCallback) return report("Purchase Failed. Purchasing already on process.");
  if (!_initialized) {
    Initialize();
    return report("Purchase Failed. Not initialized.");
  }
  if (!_store->Product(productId)) return report("Purchase Failed. The product is not available.");
  // Parked before the store is called, since an immediate answer looks for it here.
  _purchaseCallback = std::move(purchaseCallback);
  _store->Purchase(productId, [self = engine::Ref<IAPManager>(this)](const platform::StorePurchaseResult& r) {
    if (!self) return;
    switch (r.state) {
      case platform::StorePurchaseState::Purchased:
        self->ProcessPurchase(r.transaction);
        break;
      case platform::StorePurchaseState::Failed:
        self->OnPurchaseFailed(r.reason);
        break;
      case platform::StorePurchaseState::Deferred:
        // Waiting for approval: the purchase is no longer in progress here; it arrives later
        // through the store's listener and goes to the default callback.
        if (auto callback = std::move(self->_purchaseCallback)) {
          self->_purchaseCallback = nullptr;
          callback(FAILED, "Purchase Failed. Failure Reason: Deferred");
        }
        break;
    }
  });
}

std::optional<platform::StoreProduct> IAPManager::LoadProduct(const std::string& productId) {
  if (!_initialized) {
    // This call still returns nothing; the caller has to ask again once initialisation is done.
    Initialize();
    return std::nullopt;
  }
  return _store->Product(productId);
}

void IAPManager::ProcessPurchase(const platform::StoreTransaction& t) {
  std::string message = SuccessMessage(t);
  // Taken out before it runs, so the callback can itself start the next purchase without being
  // refused as busy.
  Callback callback = std::move(_purchaseCallback);
  _purchaseCallback = nullptr;
  if (!callback) callback = _defaultCallback;
  // Nobody to take it: it stays unfinished at the store and here, for the next default callback.
  if (!callback) {
    _undelivered.push_back(t);
    return;
  }
  callback(0, message);
}

void IAPManager::OnPurchaseFailed(const std::string& reason) {
  Callback callback = std::move(_purchaseCallback);
  _purchaseCallback = nullptr;
  if (callback) callback(FAILED, "Purchase Failed. Failure Reason: " + reason);
}

void IAPManager::ConfirmPurchase(const std::string& transactionId) {
  if (_store && !transactionId.empty()) _store->Finish(transactionId);
}

}  // namespace game
