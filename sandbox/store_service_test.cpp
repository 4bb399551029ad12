/*
 * Checks receipt signing and the sandbox store against the repository's own catalogue and
 * development key, so a change to either file can fail these tests. A test opens a StoreService
 * from a Store, whose plain integer `now` is the service's clock: time moves only when a test adds
 * to it. Opening a second service on the same state path plays the part of a restart. The tests
 * then follow purchases from Purchase through Unfinished to Finish.
 */
#include "sandbox/store_service.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"

namespace sandbox {
namespace {

const std::string CHIP3 = "com.quenvale.corvella.iap.chip3";

// A key file that fails to load is reported as a test failure with its reason; the fallback signer
// is there only because the function must still return one.
server::StoreReceiptSigner DevSigner() {
  std::string error;
  auto signer = server::StoreReceiptSigner::FromFile(
      std::string(CORVELLA_REPO_DIR) + "/sandbox/dev-store.json", &error);
  EXPECT_TRUE(signer) << error;
  return signer ? std::move(*signer) : server::StoreReceiptSigner("");
}

struct Store {
  int64_t now = 1'800'000'000;  // 2027-01-15 08:00:00 UTC
  std::vector<StoreProduct> products = [] {
    std::string error;
    auto p = StoreService::ProductsOf(std::string(CORVELLA_REPO_DIR) + "/server/catalogue.json", &error);
    EXPECT_FALSE(p.empty()) << error;
    return p;
  }();
  // The clock lambda captures this Store, not a copy of `now`, so a later change of `now` reaches
  // services already open. The Store must therefore outlive each service it opens and must not be
  // moved meanwhile.
  std::unique_ptr<StoreService> Open(StoreOptions options = {}) {
    return std::make_unique<StoreService>(products, DevSigner(), options, [this] { return now; });
  }
};

TEST(StoreReceipts, TheGameServerVerifiesWithThePublicKeyOnly) {
  auto signer = DevSigner();
  server::StoreReceipts verifier(signer.PublicKeyHex());
  std::string receipt = signer.Sign({CHIP3, "T1", "2027-01-10 12:00:00"});
  auto r = verifier.Verify(receipt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->product_id, CHIP3);
  EXPECT_EQ(r->transaction_id, "T1");
  EXPECT_EQ(r->purchase_time, "2027-01-10 12:00:00");

  // A changed payload, a changed signature, another store's key, or no key at all: refused.
  std::string payload_changed = receipt;
  payload_changed[3] = payload_changed[3] == 'A' ? 'B' : 'A';
  std::string signature_changed = receipt;
  signature_changed.back() = signature_changed.back() == 'A' ? 'B' : 'A';
  server::StoreReceiptSigner other("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  for (const auto& bad :
       {payload_changed, signature_changed, other.Sign({CHIP3, "T1", "2027-01-10 12:00:00"}),
        std::string("no-dot"), receipt + std::string(5000, 'A')})
    EXPECT_FALSE(verifier.Verify(bad)) << bad;
  EXPECT_FALSE(server::StoreReceipts("not hex").Verify(receipt));
  EXPECT_FALSE(server::StoreReceipts("").HasKey());
}

TEST(StoreService, ListsThePacksAndOffersWithLocalizedPrices) {
  Store s;
  auto store = s.Open({.locale = "de_DE"});
  auto list = store->Products()["products"];
  // ASSERT, not EXPECT: the lines below index up to 16, the last of 6 + 6 + 5 = 17 entries.
  ASSERT_EQ(list.size(),
            17u);  // six chip packs, six coin packs, five offers; power-ups and keys are coin buys
  EXPECT_EQ(list[2]["id"], CHIP3);
  EXPECT_EQ(list[2]["price"], "4,99 \u20ac");
  EXPECT_EQ(list[16]["id"], "com.quenvale.corvella.iap.event4");
  EXPECT_EQ(StoreService::FormatPrice(19.99, "en_US"), "$19.99");
  EXPECT_EQ(StoreService::FormatPrice(0.99, "en_GB"), "\u00a30.99");
}

TEST(StoreService, CompletedPurchasesStayUnfinishedUntilTheGameFinishesThem) {
  Store s;
  platform::testing::TempFolder dir("store");
  auto store = s.Open({.state_path = dir / "store.json"});
  auto bought = store->Purchase("device-a", CHIP3, "buy");
  ASSERT_EQ(bought["state"], "purchased");
  std::string id = bought["transaction"]["transaction_id"];
  EXPECT_EQ(bought["transaction"]["purchase_time"], "2027-01-15 08:00:00");
  auto r = server::StoreReceipts(DevSigner().PublicKeyHex()).Verify(bought["transaction"]["receipt"]);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->transaction_id, id);

  // Handed out at every ask (and after a restart of the store), to its buyer only.
  store = s.Open({.state_path = dir / "store.json"});
  // The new service is constructed before the assignment destroys the old one, so the purchase has
  // to be in the state file by then; saving in a destructor would come too late.
  EXPECT_EQ(store->Unfinished("device-a")["transactions"].size(), 1u);
  EXPECT_EQ(store->Unfinished("device-b")["transactions"].size(), 0u);
  EXPECT_FALSE(store->Finish("device-b", id)["finished"]);
  EXPECT_TRUE(store->Finish("device-a", id)["finished"]);
  EXPECT_EQ(store->Unfinished("device-a")["transactions"].size(), 0u);
  EXPECT_FALSE(store->Finish("device-a", id)["finished"]);

  // A second purchase after a restart has a new transaction id.
  store = s.Open({.state_path = dir / "store.json"});
  // Nothing is open any more and the clock has not moved since the first purchase, so neither can
  // make the id new: the state has to carry something on, even with no transaction left.
  EXPECT_NE(store->Purchase("device-a", CHIP3, "buy")["transaction"]["transaction_id"], id);
}

TEST(StoreService, FailuresAndDeferredPurchases) {
  Store s;
  auto store = s.Open({.defer_seconds = 30});
  EXPECT_EQ(store->Purchase("d", CHIP3, "fail")["reason"], "PaymentDeclined");
  EXPECT_EQ(store->Purchase("d", "com.quenvale.corvella.iap.powerup1", "buy")["reason"],
            "ProductUnavailable");
  EXPECT_EQ(store->Purchase("", CHIP3, "buy")["reason"], "ProductUnavailable");
  EXPECT_EQ(store->Unfinished("d")["transactions"].size(), 0u);

  auto deferred = store->Purchase("d", CHIP3, "defer");
  ASSERT_EQ(deferred["state"], "deferred");
  std::string id = deferred["transaction_id"];
  EXPECT_FALSE(store->Finish("d", id)["finished"]);  // nothing to deliver yet
  s.now += 29;
  EXPECT_EQ(store->Unfinished("d")["transactions"].size(), 0u);
  // Second 30 after the purchase: the delay is inclusive, so 29 is too early and 30 is due.
  s.now += 1;
  auto due = store->Unfinished("d")["transactions"];
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0]["transaction_id"], id);
  EXPECT_EQ(due[0]["purchase_time"], "2027-01-15 08:00:30");  // completed when approved

  auto other = store->Purchase("d", CHIP3, "defer");
  EXPECT_TRUE(store->Approve(other["transaction_id"])["approved"]);
  // The first purchase was never finished, so it is still handed out beside the one just approved,
  // which completed without the clock moving.
  EXPECT_EQ(store->Unfinished("d")["transactions"].size(), 2u);
}

}  // namespace
}  // namespace sandbox
