// The sandbox store: what a phone's store does for the game, on this computer. It lists the products
// with localized prices, takes purchases (completed, failed, or deferred until a parent approves),
// signs a receipt for every completed purchase and keeps each completed transaction "unfinished"
// until the game finishes it, handing the unfinished ones out again whenever asked (at every start
// of the game). Its state is one JSON file, so a killed game or store loses nothing.
// Thread-safe: the HTTP front calls it from several threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/store_receipts.h"

namespace sandbox {

struct StoreProduct {
  std::string id;  // the full store product id
  std::string title;
  double amount = 0;  // in the store's currency
};

struct StoreTransaction {
  std::string id;
  std::string buyer;
  std::string product_id;
  std::string purchase_time;  // "YYYY-MM-DD hh:mm:ss", UTC
  std::string receipt;        // empty while deferred
  int64_t completes_at = 0;   // deferred: Unix seconds when the approval arrives; 0 once completed
};

struct StoreOptions {
  std::string locale = "en_US";      // formats the prices: en_US "$4.99", de_DE "4,99 €", en_GB "£4.99"
  int64_t defer_seconds = 10;        // a deferred purchase completes this long after it was made
  std::filesystem::path state_path;  // empty: nothing kept between runs
};

class StoreService {
 public:
  using Now = std::function<int64_t()>;  // Unix seconds
  StoreService(std::vector<StoreProduct> products, server::StoreReceiptSigner signer, StoreOptions options,
               Now now);

  // The catalogue's chip and coin packs and event offers as store products.
  static std::vector<StoreProduct> ProductsOf(const std::string& catalogue_path, std::string* error);
  // "$4.99" in en_US, "4,99 €" in de_DE.
  static std::string FormatPrice(double amount, const std::string& locale);

  // The answers of the store's routes, as JSON.
  nlohmann::json Products() const;
  // `outcome`: "buy" (completes), "fail" (the payment is declined), "defer" (completes later).
  nlohmann::json Purchase(const std::string& buyer, const std::string& product_id,
                          const std::string& outcome);
  // The buyer's completed transactions not finished yet (deferred ones that have come due included).
  nlohmann::json Unfinished(const std::string& buyer);
  // The game has delivered the transaction: it is no longer handed out.
  nlohmann::json Finish(const std::string& buyer, const std::string& transaction_id);
  // A deferred purchase approved now.
  nlohmann::json Approve(const std::string& transaction_id);

 private:
  static nlohmann::json ToJson(const StoreTransaction& t);
  void Complete(StoreTransaction& t);
  void CompleteDue();
  void Load();
  void Save() const;
  std::string NowText() const;

  mutable std::mutex _mutex;
  std::vector<StoreProduct> _products;
  server::StoreReceiptSigner _signer;
  StoreOptions _options;
  Now _now;
  std::map<std::string, StoreTransaction> _open;  // by transaction id: deferred or unfinished
  int64_t _serial = 0;
};

}  // namespace sandbox
