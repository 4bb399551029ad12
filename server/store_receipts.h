// Receipts of the sandbox store: signed by the store with its Ed25519 private key, checked here with
// the public key only (format: STORE_RECEIPTS.md).
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace server {

struct StoreReceipt {
  std::string product_id;  // the full store product id
  std::string transaction_id;
  std::string purchase_time;
};

// Checks receipts; holds nothing that can make one.
class StoreReceipts {
 public:
  // `public_key_hex`: the store's 32-byte Ed25519 public key in hexadecimal. A key that does not
  // read verifies nothing.
  explicit StoreReceipts(const std::string& public_key_hex);
  ~StoreReceipts();
  StoreReceipts(StoreReceipts&&) noexcept;
  StoreReceipts& operator=(StoreReceipts&&) noexcept;
  bool HasKey() const;
  // The receipt's content when its signature is right and its members are present.
  std::optional<StoreReceipt> Verify(const std::string& receipt) const;
  static constexpr size_t MAX_RECEIPT = 4096;

 private:
  struct Key;
  std::unique_ptr<Key> _key;
};

// Makes receipts: the sandbox store, and tests and the load tool that play the store.
class StoreReceiptSigner {
 public:
  // `private_key_hex`: the 32-byte Ed25519 private key (seed) in hexadecimal.
  explicit StoreReceiptSigner(const std::string& private_key_hex);
  ~StoreReceiptSigner();
  StoreReceiptSigner(StoreReceiptSigner&&) noexcept;
  StoreReceiptSigner& operator=(StoreReceiptSigner&&) noexcept;
  bool HasKey() const;
  // Empty when the key did not read.
  std::string Sign(const StoreReceipt& receipt) const;
  // The public key matching the private one, in hexadecimal (for the game server's setting).
  std::string PublicKeyHex() const;
  // The sandbox store's key from a JSON file with a "private_key" member; none when unreadable.
  static std::optional<StoreReceiptSigner> FromFile(const std::string& path, std::string* error);

 private:
  struct Key;
  std::unique_ptr<Key> _key;
};

}  // namespace server
