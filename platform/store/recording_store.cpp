/*
 * Plays a store in memory: calls are logged in public vectors, and purchase callbacks queue until
 * the test releases them. Answer and Deliver add completed transactions to the unfinished list,
 * and Finish takes them off.
 */
#include "platform/store/recording_store.h"

namespace platform {

// A refused call still counts in init_calls, but leaves the known products alone and hands nothing
// to the listener.
void RecordingStore::Initialize(std::vector<std::string> ids, InitDone done) {
  ++init_calls;
  if (!init_ok) {
    if (done) done(false);
    return;
  }
  _known.clear();
  for (const auto& p : catalogue)
    for (const auto& id : ids)
      if (p.id == id) _known[id] = p;
  if (done) done(true);
  for (const auto& t : unfinished)
    if (_listener) _listener(t);
}

std::optional<StoreProduct> RecordingStore::Product(const std::string& id) const {
  auto it = _known.find(id);
  if (it == _known.end()) return std::nullopt;
  return it->second;
}

void RecordingStore::Purchase(const std::string& id, PurchaseDone done) {
  purchases.push_back(id);
  _waiting.push_back(std::move(done));
}

void RecordingStore::Finish(const std::string& transaction_id) {
  finished.push_back(transaction_id);
  std::erase_if(unfinished, [&](const StoreTransaction& t) { return t.transaction_id == transaction_id; });
}

// The callback leaves the queue before it runs, so it may start another purchase. The transaction
// is listed as unfinished first, so that a Finish from inside the callback finds it.
bool RecordingStore::Answer(const StorePurchaseResult& result) {
  if (_waiting.empty()) return false;
  auto done = std::move(_waiting.front());
  _waiting.erase(_waiting.begin());
  if (result.state == StorePurchaseState::Purchased) unfinished.push_back(result.transaction);
  if (done) done(result);
  return true;
}

void RecordingStore::Deliver(const StoreTransaction& transaction) {
  unfinished.push_back(transaction);
  if (_listener) _listener(transaction);
}

StoreTransaction RecordingStore::Completed(const std::string& product_id, const std::string& transaction_id,
                                           const std::string& receipt) {
  return {product_id, "2027-01-10 12:00:00", transaction_id, receipt};
}

}  // namespace platform
