/*
 * Runs the game's SandboxStore client against the real StoreService in one process. Rig translates
 * the client's URLs into service calls and owns the clock, while Client records what the store
 * reports back. The helpers pump the transport after each call, so its answers have arrived when
 * they return. Open purchases live in the service, so a new Client on the same Rig plays a restart
 * of the game.
 */
#include <gtest/gtest.h>

#include "platform/http/scripted_transport.h"
#include "platform/store/sandbox_store.h"
#include "sandbox/store_service.h"

namespace sandbox {
namespace {

const std::string CHIP3 = "com.quenvale.corvella.iap.chip3";

// The store's routes answered by the store's own logic, without sockets.
struct Rig {
  // The service's clock in seconds. Only the tests move it, so a deferred purchase comes due
  // without real waiting.
  int64_t now = 1'800'000'000;
  StoreService service{
      [] {
        std::string error;
        return StoreService::ProductsOf(std::string(CORVELLA_REPO_DIR) + "/server/catalogue.json", &error);
      }(),
      *server::StoreReceiptSigner::FromFile(std::string(CORVELLA_REPO_DIR) + "/sandbox/dev-store.json",
                                            nullptr),
      StoreOptions{.defer_seconds = 3}, [this] { return now; }};
  platform::ScriptedTransport transport;
  bool store_down = false;

  Rig() {
    // The responder and the service's clock both hold this, so a Rig has to stay where it was
    // constructed.
    transport.SetResponder([this](const std::string& url) -> std::optional<platform::HttpResponse> {
      // Answers before the service is reached, so a purchase made while the store is down opens no
      // transaction.
      if (store_down)
        return platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused");
      // Returns the text between "name=" and the next "&" or the end of the URL, and an empty text
      // if the name is missing. Given "/store/finish?buyer=B&transaction=T", "buyer" yields "B".
      // Escapes are not decoded, so the ids used here must not need any.
      auto param = [&](const std::string& name) {
        size_t at = url.find(name + "=");
        if (at == std::string::npos) return std::string();
        size_t end = url.find('&', at);
        return url.substr(at + name.size() + 1,
                          end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
      };
      nlohmann::json j;
      if (url.find("/store/products") != std::string::npos)
        j = service.Products();
      else if (url.find("/store/purchase") != std::string::npos)
        j = service.Purchase(param("buyer"), param("product"), param("outcome"));
      else if (url.find("/store/transactions") != std::string::npos)
        j = service.Unfinished(param("buyer"));
      else if (url.find("/store/finish") != std::string::npos)
        j = service.Finish(param("buyer"), param("transaction"));
      else
        return platform::HttpResponse::Answer(404, "");
      return platform::HttpResponse::Ok(j.dump());
    });
  }
  // Several rounds, so that a request the client makes while handling an earlier answer is
  // answered as well.
  void Pump() {
    for (int i = 0; i < 4; ++i) transport.Pump();
  }
};

struct Client {
  platform::SandboxStore store;
  std::vector<platform::StoreTransaction> heard;
  // Stays empty until the callback has run, which keeps "no answer yet" apart from a failed start
  // (false).
  std::optional<bool> initialized;
  Client(Rig& rig, platform::StoreOutcome outcome)
      : store(rig.transport, "http://127.0.0.1:8610/", "device-a", outcome) {
    // Set before Init is called, because transactions left over from an earlier start are reported
    // during initialisation.
    store.SetListener([this](const platform::StoreTransaction& t) { heard.push_back(t); });
  }
  void Init(Rig& rig) {
    store.Initialize({CHIP3, "com.quenvale.corvella.iap.powerup1"}, [this](bool ok) { initialized = ok; });
    rig.Pump();
  }
  platform::StorePurchaseResult Buy(Rig& rig, const std::string& id = CHIP3) {
    platform::StorePurchaseResult out;
    // Remains in place if the callback does not run during the pump. The test of a dying game
    // recognises the missing answer by it.
    out.reason = "no answer";
    store.Purchase(id, [&](const platform::StorePurchaseResult& r) { out = r; });
    rig.Pump();
    return out;
  }
};

TEST(SandboxStoreClient, PurchasesAndTheirOutcomes) {
  Rig rig;
  Client c(rig, platform::StoreOutcome::Buy);
  c.Init(rig);
  ASSERT_EQ(c.initialized, true);
  ASSERT_TRUE(c.store.Product(CHIP3));
  EXPECT_EQ(c.store.Product(CHIP3)->price, "$4.99");
  EXPECT_FALSE(c.store.Product("com.quenvale.corvella.iap.powerup1"));  // the store does not sell it

  auto bought = c.Buy(rig);
  ASSERT_EQ(bought.state, platform::StorePurchaseState::Purchased);
  EXPECT_EQ(bought.transaction.product_id, CHIP3);
  // The length of a time such as "2026-12-22 20:00:00".
  EXPECT_EQ(bought.transaction.purchase_time.size(), 19u);
  // Checks the receipt with the game server's own verifier. This key belongs with the signing key
  // in dev-store.json, so the two have to be replaced together.
  EXPECT_TRUE(server::StoreReceipts("ba29877c0ee43db3225795ed4b505d57fa7b1d22389fbc1aa608a1b5cecb6036")
                  .Verify(bought.transaction.receipt));

  // PaymentDeclined is the service's answer. UserCancelled is not among the reasons the service
  // gives, so the client has to supply it itself.
  struct Case {
    platform::StoreOutcome outcome;
    std::string reason;
  } cases[] = {{platform::StoreOutcome::Cancel, "UserCancelled"},
               {platform::StoreOutcome::Fail, "PaymentDeclined"}};
  for (const auto& k : cases) {
    c.store.SetOutcome(k.outcome);
    auto r = c.Buy(rig);
    EXPECT_EQ(r.state, platform::StorePurchaseState::Failed);
    EXPECT_EQ(r.reason, k.reason);
  }
  c.store.SetOutcome(platform::StoreOutcome::Buy);
  EXPECT_EQ(c.Buy(rig, "com.quenvale.corvella.iap.powerup1").reason, "ProductUnavailable");
  rig.store_down = true;
  EXPECT_EQ(c.Buy(rig).reason, "StoreUnavailable");
}

TEST(SandboxStoreClient, UnfinishedTransactionsComeBackAtEveryStartUntilFinished) {
  Rig rig;
  std::string id;
  {
    // The scope ends this client before the next one starts. With Die the service has recorded the
    // purchase, but the result is not passed on to the game.
    Client first(rig, platform::StoreOutcome::Die);
    bool died = false;
    first.store.SetOnDie([&] { died = true; });
    first.Init(rig);
    auto r = first.Buy(rig);
    EXPECT_TRUE(died);
    EXPECT_EQ(r.reason, "no answer");  // the game never heard of it
  }
  // Two starts without a Finish between them: being told about a transaction does not close it.
  for (int start = 0; start < 2; ++start) {
    Client next(rig, platform::StoreOutcome::Buy);
    next.Init(rig);
    ASSERT_EQ(next.heard.size(), 1u) << "start " << start;
    id = next.heard[0].transaction_id;
  }
  Client last(rig, platform::StoreOutcome::Buy);
  last.Init(rig);
  last.store.Finish(id);
  rig.Pump();
  Client after(rig, platform::StoreOutcome::Buy);
  after.Init(rig);
  EXPECT_TRUE(after.heard.empty());
}

TEST(SandboxStoreClient, ADeferredPurchaseArrivesThroughTheListenerOnce) {
  Rig rig;
  Client c(rig, platform::StoreOutcome::Defer);
  c.Init(rig);
  EXPECT_EQ(c.Buy(rig).state, platform::StorePurchaseState::Deferred);
  // The purchase is due after 3 seconds, but the service completes it only when asked for
  // unfinished transactions, so Tick has to lead to such a request. The remaining seconds would
  // reveal a repeat: the transaction is not finished, so the service keeps listing it and the
  // client must report it just once.
  for (int second = 0; second < 20; ++second) {
    rig.now += 1;
    c.store.Tick(1);
    rig.Pump();
  }
  ASSERT_EQ(c.heard.size(), 1u);
  EXPECT_EQ(c.heard[0].product_id, CHIP3);
}

TEST(SandboxStoreClient, AFailedInitialisationCanBeRetried) {
  Rig rig;
  rig.store_down = true;
  Client c(rig, platform::StoreOutcome::Buy);
  c.Init(rig);
  EXPECT_EQ(c.initialized, false);
  rig.store_down = false;
  // The same client is initialised again, so its first failure must not leave it in a state that
  // blocks the second attempt.
  c.Init(rig);
  EXPECT_EQ(c.initialized, true);
  EXPECT_TRUE(c.store.Product(CHIP3));
}

}  // namespace
}  // namespace sandbox
