#pragma once
// A store for tests: it records what the game asks of it and answers when the test says so.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace platform {

class RecordingStore : public Store {
 public:
  // What the store sells; Initialize learns those asked for.
  std::vector<StoreProduct> catalogue;
  // Whether the next Initialize succeeds.
  bool init_ok = true;
  // Unfinished transactions handed to the listener by a successful Initialize.
  std::vector<StoreTransaction> unfinished;

  // Recorded calls.
  int init_calls = 0;
  std::vector<std::string> purchases;  // product ids, in order
  std::vector<std::string> finished;   // transaction ids, in order

  void Initialize(std::vector<std::string> ids, InitDone done) override;
  std::optional<StoreProduct> Product(const std::string& id) const override;
  void Purchase(const std::string& id, PurchaseDone done) override;
  void SetListener(TransactionListener listener) override { _listener = std::move(listener); }
  void Finish(const std::string& transaction_id) override;

  // Answers the oldest purchase still waiting; false when none waits.
  bool Answer(const StorePurchaseResult& result);
  bool Waiting() const { return !_waiting.empty(); }
  // A transaction arriving outside a purchase call (a deferred one approved).
  void Deliver(const StoreTransaction& transaction);
  // A transaction that completes `product_id` with a made-up receipt.
  static StoreTransaction Completed(const std::string& product_id, const std::string& transaction_id,
                                    const std::string& receipt = "receipt");

 private:
  std::map<std::string, StoreProduct> _known;
  std::vector<PurchaseDone> _waiting;
  TransactionListener _listener;
};

}  // namespace platform
