// Receipts of the sandbox store, checked by their HMAC-SHA256 signature (format: STORE_RECEIPTS.md).
#pragma once

#include <optional>
#include <string>

namespace server {

struct StoreReceipt {
  std::string product_id;  // the full store product id
  std::string transaction_id;
  std::string purchase_time;
};

class StoreReceipts {
 public:
  explicit StoreReceipts(std::string key) : _key(std::move(key)) {}
  // The receipt's content when its signature is right and its members are present.
  std::optional<StoreReceipt> Verify(const std::string& receipt) const;
  // What the sandbox store hands out (tests and the load tool use it).
  std::string Sign(const StoreReceipt& receipt) const;

 private:
  std::string _key;
};

}  // namespace server
