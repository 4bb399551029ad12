#pragma once
// The store the game uses on this computer: corvella-store over HTTP (through the game's transport),
// with the player's answer to the store's sheet standing in for a phone's payment dialog.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/http/transport.h"
#include "platform/store/store.h"

namespace platform {

// What the player answers when a purchase is asked for.
enum class StoreOutcome {
  Ask,     // the game's store sheet asks (windowed)
  Buy,     // completes
  Cancel,  // the player cancels: "UserCancelled"
  Fail,    // the store declines the payment: "PaymentDeclined"
  Defer,   // waits for approval; completes later through the listener
  Die,     // completes at the store, then the game dies before it hears of it
};
// "ask", "buy", "cancel", "fail", "defer", "die"; none for another word.
std::optional<StoreOutcome> ParseStoreOutcome(const std::string& word);

class SandboxStore : public Store {
 public:
  // Shows the product and calls `answer(true)` for Buy, `answer(false)` for Cancel.
  using Sheet = std::function<void(const StoreProduct& product, std::function<void(bool buy)> answer)>;

  // `store_url`: corvella-store's base ("http://127.0.0.1:8610"); `buyer`: this installation's id.
  SandboxStore(Transport& transport, std::string store_url, std::string buyer, StoreOutcome outcome);
  // Requests still on their way are dropped: their answers would reach a store that is gone.
  ~SandboxStore() override;
  SandboxStore(const SandboxStore&) = delete;
  SandboxStore& operator=(const SandboxStore&) = delete;

  void SetOutcome(StoreOutcome outcome) { _outcome = outcome; }
  // The sheet the Ask outcome shows; without one, Ask buys.
  void SetSheet(Sheet sheet) { _sheet = std::move(sheet); }
  // Runs when the Die outcome has completed a purchase at the store (the app ends the process).
  void SetOnDie(std::function<void()> on_die) { _on_die = std::move(on_die); }
  // How often deferred purchases are looked for while some are outstanding (seconds).
  static constexpr float DEFERRED_POLL = 5;

  void Initialize(std::vector<std::string> ids, InitDone done) override;
  std::optional<StoreProduct> Product(const std::string& id) const override;
  void Purchase(const std::string& id, PurchaseDone done) override;
  void SetListener(TransactionListener listener) override { _listener = std::move(listener); }
  void Finish(const std::string& transaction_id) override;
  void Tick(float dt) override;

 private:
  std::string Url(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& query) const;
  void Buy(const std::string& id, const std::string& outcome, PurchaseDone done, bool die);
  void FetchUnfinished();
  void Send(const std::string& url, std::function<void(HttpResponse)> done);

  Transport& _transport;
  std::string _url, _buyer;
  StoreOutcome _outcome;
  Sheet _sheet;
  std::function<void()> _on_die;
  TransactionListener _listener;
  std::map<std::string, StoreProduct> _products;
  int _deferred = 0;  // deferred purchases not delivered yet
  float _poll = 0;
  bool _fetching = false;
  std::map<std::string, bool> _delivered;
  std::map<HttpRequestId, bool> _inFlight;  // transactions handed to the listener this run
};

}  // namespace platform
