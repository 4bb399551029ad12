#pragma once
// The phone's store as the game sees it: products with the store's localized prices, purchases that
// complete, fail (with the store's reason, e.g. "UserCancelled") or are deferred, and completed
// transactions that the store hands out again, at every start, until the game finishes them (after
// its server has credited them). SandboxStore talks to corvella-store; RecordingStore is for tests.
// Every callback runs on the main thread, from the transport's pump or from Tick().

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct StoreProduct {
  std::string id;     // the full store product id
  std::string title;  // the store's name of it
  std::string price;  // localized, e.g. "$4.99" or "4,99 €"
};

struct StoreTransaction {
  std::string product_id;
  std::string purchase_time;  // "YYYY-MM-DD hh:mm:ss", UTC
  std::string transaction_id;
  std::string receipt;  // the store's signed receipt; the game server checks it
};

enum class StorePurchaseState { Purchased, Failed, Deferred };

struct StorePurchaseResult {
  StorePurchaseState state = StorePurchaseState::Failed;
  StoreTransaction transaction;  // Purchased
  std::string reason;            // Failed: "UserCancelled", "PaymentDeclined", "ProductUnavailable", ...
};

class Store {
 public:
  using InitDone = std::function<void(bool ok)>;
  using PurchaseDone = std::function<void(const StorePurchaseResult&)>;
  using TransactionListener = std::function<void(const StoreTransaction&)>;

  virtual ~Store() = default;
  // Learns the products of `ids` the store sells; `done(false)` when the store cannot be reached
  // (it may be called again). Afterwards the unfinished transactions go to the listener.
  virtual void Initialize(std::vector<std::string> ids, InitDone done) = 0;
  // A product learnt by Initialize; none for one the store does not sell.
  virtual std::optional<StoreProduct> Product(const std::string& id) const = 0;
  // Starts a purchase; `done` runs once. A deferred purchase later reaches the listener.
  virtual void Purchase(const std::string& id, PurchaseDone done) = 0;
  // Completed transactions that no purchase call is waiting for: unfinished ones from earlier runs,
  // deferred ones once approved.
  virtual void SetListener(TransactionListener listener) = 0;
  // The game has delivered the transaction: the store stops handing it out.
  virtual void Finish(const std::string& transaction_id) = 0;
  // Frame time, for the store's own waits (deferred purchases).
  virtual void Tick(float) {}
};

}  // namespace platform
