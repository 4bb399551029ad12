/*
 * Turns store calls into HTTP GETs and their JSON answers into products, purchase results and
 * transactions. Requests go through Send, which remembers them so that the destructor can cancel
 * what is pending. Initialize must succeed before Purchase, which refuses products it has not
 * learnt. Completed transactions reach the game either through the purchase callback or, via
 * FetchUnfinished, through the listener; the shared _delivered map keeps one already handed over
 * from being handed to the listener again. Tick repeats that fetch while deferred purchases are
 * outstanding.
 */
#include "platform/store/sandbox_store.h"

#include <nlohmann/json.hpp>

#include "platform/http/url_escape.h"
#include "platform/log.h"

namespace platform {
namespace {

std::optional<nlohmann::json> ReadAnswer(const HttpResponse& response) {
  if (!response.Succeeded()) return std::nullopt;
  // With exceptions turned off, malformed text gives a discarded value, which the object check
  // below rejects along with arrays and plain values.
  nlohmann::json j = nlohmann::json::parse(response.body, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  return j;
}

// All or nothing: the four fields must be present as strings, and the id and receipt must not be
// empty. The id is the key for _delivered and Finish, and the receipt is what the game server
// checks.
std::optional<StoreTransaction> ReadTransaction(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  StoreTransaction t;
  for (auto [name, field] :
       {std::pair{"product_id", &t.product_id}, std::pair{"purchase_time", &t.purchase_time},
        std::pair{"transaction_id", &t.transaction_id}, std::pair{"receipt", &t.receipt}}) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    *field = it->get<std::string>();
  }
  if (t.transaction_id.empty() || t.receipt.empty()) return std::nullopt;
  return t;
}

StorePurchaseResult Failed(std::string reason) {
  return {StorePurchaseState::Failed, {}, std::move(reason)};
}

}  // namespace

std::optional<StoreOutcome> ParseStoreOutcome(const std::string& word) {
  static const std::pair<const char*, StoreOutcome> words[] = {
      {"ask", StoreOutcome::Ask},   {"buy", StoreOutcome::Buy},     {"cancel", StoreOutcome::Cancel},
      {"fail", StoreOutcome::Fail}, {"defer", StoreOutcome::Defer}, {"die", StoreOutcome::Die}};
  for (const auto& [name, outcome] : words)
    if (word == name) return outcome;
  return std::nullopt;
}

SandboxStore::SandboxStore(Transport& transport, std::string store_url, std::string buyer,
                           StoreOutcome outcome)
    : _transport(transport), _url(std::move(store_url)), _buyer(std::move(buyer)), _outcome(outcome) {
  while (!_url.empty() && _url.back() == '/') _url.pop_back();
}

// The pending callbacks capture this, so they must not run once the store is gone.
SandboxStore::~SandboxStore() {
  for (const auto& [id, unused] : _inFlight) _transport.Cancel(id);
}

// The callback needs the request id, which is known only when Get returns, so both share it
// through a pointer. This relies on the answer coming from a later pump and not from inside Get.
void SandboxStore::Send(const std::string& url, std::function<void(HttpResponse)> done) {
  auto id = std::make_shared<HttpRequestId>(0);
  *id = _transport.Get(url, [this, id, done = std::move(done)](HttpResponse r) {
    _inFlight.erase(*id);
    done(std::move(r));
  });
  _inFlight[*id] = true;
}

// The first pair is joined with '?' and later ones with '&', as in
// "/store/purchase?buyer=b1&product=gems&outcome=buy". Values are escaped; keys are not, so they
// must be plain words.
std::string SandboxStore::Url(const std::string& path,
                              const std::vector<std::pair<std::string, std::string>>& query) const {
  std::string url = _url + path;
  char sep = '?';
  for (const auto& [k, v] : query) {
    url += sep + k + "=" + EscapeQueryValue(v);
    sep = '&';
  }
  return url;
}

void SandboxStore::Initialize(std::vector<std::string> ids, InitDone done) {
  Send(Url("/store/products", {}), [this, ids = std::move(ids), done = std::move(done)](HttpResponse r) {
    auto j = ReadAnswer(r);
    if (!j || !j->contains("products") || !(*j)["products"].is_array()) {
      Log(LogLevel::Warning, "store: the product list could not be fetched (" + r.error + ")");
      if (done) done(false);
      return;
    }
    // Cleared only once a usable list has arrived, so a failed refresh keeps the products learnt
    // earlier.
    _products.clear();
    for (const auto& p : (*j)["products"]) {
      if (!p.is_object() || !p.value("id", nlohmann::json()).is_string()) continue;
      StoreProduct product{p.value("id", ""), p.value("title", ""), p.value("price", "")};
      for (const auto& id : ids)
        if (id == product.id) _products[id] = product;
    }
    // The callback comes before the fetch, so the game knows its products before unfinished
    // transactions reach the listener.
    if (done) done(true);
    FetchUnfinished();
  });
}

std::optional<StoreProduct> SandboxStore::Product(const std::string& id) const {
  auto it = _products.find(id);
  if (it == _products.end()) return std::nullopt;
  return it->second;
}

// An unknown product and the Cancel outcome are answered at once, inside this call and without a
// request; the other answers wait for the sheet or the transport.
void SandboxStore::Purchase(const std::string& id, PurchaseDone done) {
  auto product = Product(id);
  if (!product) {
    if (done) done(Failed("ProductUnavailable"));
    return;
  }
  switch (_outcome) {
    case StoreOutcome::Ask:
      if (_sheet) {
        _sheet(*product, [this, id, done = std::move(done)](bool buy) mutable {
          if (buy)
            Buy(id, "buy", std::move(done), false);
          else if (done)
            done(Failed("UserCancelled"));
        });
        return;
      }
      Buy(id, "buy", std::move(done), false);
      return;
    case StoreOutcome::Buy:
      Buy(id, "buy", std::move(done), false);
      return;
    case StoreOutcome::Cancel:
      if (done) done(Failed("UserCancelled"));
      return;
    case StoreOutcome::Fail:
      Buy(id, "fail", std::move(done), false);
      return;
    case StoreOutcome::Defer:
      Buy(id, "defer", std::move(done), false);
      return;
    case StoreOutcome::Die:
      Buy(id, "buy", std::move(done), true);
      return;
  }
}

void SandboxStore::Buy(const std::string& id, const std::string& outcome, PurchaseDone done, bool die) {
  Send(Url("/store/purchase", {{"buyer", _buyer}, {"product", id}, {"outcome", outcome}}),
       [this, done = std::move(done), die](HttpResponse r) {
         auto j = ReadAnswer(r);
         // This default stands when the request fails, the body is not an object, the state is
         // unknown, or a "purchased" answer carries an incomplete transaction.
         StorePurchaseResult result = Failed("StoreUnavailable");
         if (j) {
           std::string state = j->value("state", "");
           if (state == "purchased") {
             if (auto t = ReadTransaction(j->value("transaction", nlohmann::json())))
               result = {StorePurchaseState::Purchased, *t, {}};
           } else if (state == "deferred") {
             result = {StorePurchaseState::Deferred, {}, {}};
             // A count above zero is what makes Tick poll; resetting _poll gives the new purchase
             // a full interval before the first look.
             ++_deferred;
             _poll = 0;
           } else if (state == "failed") {
             result = Failed(j->value("reason", "Unknown"));
           }
         }
         if (die && result.state == StorePurchaseState::Purchased) {
           // The store has completed it; the game never hears of it this run.
           if (_on_die) _on_die();
           return;
         }
         // Marked before the callback runs, because the store goes on listing the transaction
         // until it is finished and a later fetch would otherwise hand it to the listener too.
         if (result.state == StorePurchaseState::Purchased)
           _delivered[result.transaction.transaction_id] = true;
         if (done) done(result);
       });
}

void SandboxStore::FetchUnfinished() {
  if (_fetching) return;
  _fetching = true;
  Send(Url("/store/transactions", {{"buyer", _buyer}}), [this](HttpResponse r) {
    // Cleared before the early return below; otherwise one bad answer would block later fetches
    // for good.
    _fetching = false;
    auto j = ReadAnswer(r);
    if (!j || !j->contains("transactions") || !(*j)["transactions"].is_array()) return;
    for (const auto& item : (*j)["transactions"]) {
      auto t = ReadTransaction(item);
      if (!t || _delivered.count(t->transaction_id)) continue;
      _delivered[t->transaction_id] = true;
      if (_deferred > 0) --_deferred;
      if (_listener) _listener(*t);
    }
  });
}

// A failure is only logged, not retried. An id already in _delivered stays there, so such a
// transaction can reach the listener again only through a new store object.
void SandboxStore::Finish(const std::string& transaction_id) {
  Send(Url("/store/finish", {{"buyer", _buyer}, {"transaction", transaction_id}}), [](HttpResponse r) {
    if (!r.Succeeded())
      Log(LogLevel::Warning, "store: a finished transaction was not acknowledged; it comes back");
  });
}

void SandboxStore::Tick(float dt) {
  if (_deferred <= 0) return;
  _poll += dt;
  if (_poll < DEFERRED_POLL) return;
  // Starts again from zero instead of subtracting the interval, so one long frame causes a single
  // fetch. With dt 0.5 the tenth call reaches 5 and fetches.
  _poll = 0;
  FetchUnfinished();
}

}  // namespace platform
