/*
 * Makes and checks signed receipts of the form payload.signature, both parts in unpadded
 * base64url. The signer turns a receipt into JSON, encodes it and signs the encoded text with an
 * Ed25519 private key; the verifier splits the text, checks the signature with the public key and
 * only then decodes and parses the payload. Keys come in as 64 hex digits. One that does not read
 * leaves the object without a key, so Sign returns an empty string and Verify returns nothing.
 */
#include "server/store_receipts.h"

#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

namespace server {
namespace {

const char* const B64URL = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Each 3 bytes become 4 characters of 6 bits. A remainder of 1 byte gives 2 characters and one of
// 2 bytes gives 3, with no '=' padding, so a 64-byte signature takes 21 * 4 + 2 = 86 characters.
std::string Base64UrlEncode(const std::string& in) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += B64URL[(v >> s) & 63];
  }
  if (i + 1 == in.size()) {
    uint32_t v = uint8_t(in[i]) << 16;
    out += B64URL[(v >> 18) & 63];
    out += B64URL[(v >> 12) & 63];
  } else if (i + 2 == in.size()) {
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += B64URL[(v >> 18) & 63];
    out += B64URL[(v >> 12) & 63];
    out += B64URL[(v >> 6) & 63];
  }
  return out;
}

// Collects 6 bits per character and emits a byte whenever 8 are there. Old bits shifted out of the
// top of v do no harm, as only the low bits are read. A character outside the alphabet, '='
// included, fails the whole text.
std::optional<std::string> Base64UrlDecode(const std::string& in) {
  std::string out;
  uint32_t v = 0;
  int bits = 0;
  for (char c : in) {
    // strchr also finds the terminating NUL of the alphabet, so a NUL in the input has to be
    // refused before the search.
    const char* p = c ? std::strchr(B64URL, c) : nullptr;
    if (!p) return std::nullopt;
    v = (v << 6) | static_cast<uint32_t>(p - B64URL);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xff);
    }
  }
  return out;
}

// Accepts exactly two digits per byte, in either case: "3f" gives 3, then 3 * 16 + 15 = 63. The
// length check up front keeps substr inside the text.
std::optional<std::vector<uint8_t>> FromHex(const std::string& hex, size_t bytes) {
  if (hex.size() != bytes * 2) return std::nullopt;
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    int v = 0;
    for (char c : hex.substr(i * 2, 2)) {
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= c - '0';
      else if (c >= 'a' && c <= 'f')
        v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v |= c - 'A' + 10;
      else
        return std::nullopt;
    }
    out[i] = static_cast<uint8_t>(v);
  }
  return out;
}

std::string ToHex(const uint8_t* data, size_t size) {
  static const char* const digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Null when the text is not 64 hex digits or OpenSSL refuses the key. The result owns the key and
// frees it through PkeyFree.
Pkey ReadKey(const std::string& hex, bool is_private) {
  auto raw = FromHex(hex, 32);
  if (!raw) return nullptr;
  return Pkey(is_private ? EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size())
                         : EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size()));
}

}  // namespace

// Defined here so that the header needs no OpenSSL types. The destructors and moves are defaulted
// below this point because unique_ptr must see the complete Key to delete it.
struct StoreReceipts::Key {
  Pkey pkey;
};
struct StoreReceiptSigner::Key {
  Pkey pkey;
};

StoreReceipts::StoreReceipts(const std::string& public_key_hex)
    : _key(std::make_unique<Key>(Key{ReadKey(public_key_hex, false)})) {}
StoreReceipts::~StoreReceipts() = default;
StoreReceipts::StoreReceipts(StoreReceipts&&) noexcept = default;
StoreReceipts& StoreReceipts::operator=(StoreReceipts&&) noexcept = default;
// False in two cases: _key is null after the object was moved from, and pkey is null when the hex
// did not read.
bool StoreReceipts::HasKey() const {
  return _key && _key->pkey;
}

// The signature covers the encoded payload text, not the decoded JSON, so the bytes are checked
// exactly as received and the order of JSON members does not matter. Every failure gives the same
// empty result, without a reason.
std::optional<StoreReceipt> StoreReceipts::Verify(const std::string& receipt) const {
  if (!HasKey() || receipt.size() > MAX_RECEIPT) return std::nullopt;
  size_t dot = receipt.find('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string payload = receipt.substr(0, dot);
  auto signature = Base64UrlDecode(receipt.substr(dot + 1));
  if (!signature || signature->size() != 64) return std::nullopt;
  MdCtx ctx(EVP_MD_CTX_new());
  // Ed25519 does its own hashing, so the digest argument must be null and the message goes in with
  // one call instead of in updates.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, _key->pkey.get()) != 1)
    return std::nullopt;
  if (EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                       signature->size(), reinterpret_cast<const unsigned char*>(payload.data()),
                       payload.size()) != 1)
    return std::nullopt;
  auto text = Base64UrlDecode(payload);
  if (!text) return std::nullopt;
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object and
  // so fails the next test.
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  StoreReceipt r;
  for (auto [name, field] :
       {std::pair{"product_id", &r.product_id}, std::pair{"transaction_id", &r.transaction_id},
        std::pair{"purchase_time", &r.purchase_time}}) {
    if (!j.contains(name) || !j[name].is_string()) return std::nullopt;
    *field = j[name].get<std::string>();
  }
  // purchase_time has to be present as a string but may be empty; the two ids may not.
  if (r.product_id.empty() || r.transaction_id.empty()) return std::nullopt;
  return r;
}

StoreReceiptSigner::StoreReceiptSigner(const std::string& private_key_hex)
    : _key(std::make_unique<Key>(Key{ReadKey(private_key_hex, true)})) {}
StoreReceiptSigner::~StoreReceiptSigner() = default;
StoreReceiptSigner::StoreReceiptSigner(StoreReceiptSigner&&) noexcept = default;
StoreReceiptSigner& StoreReceiptSigner::operator=(StoreReceiptSigner&&) noexcept = default;
bool StoreReceiptSigner::HasKey() const {
  return _key && _key->pkey;
}

// The result is empty when there is no key or OpenSSL fails. Verify reads three of the four
// members and ignores "store".
std::string StoreReceiptSigner::Sign(const StoreReceipt& r) const {
  if (!HasKey()) return {};
  nlohmann::json j = {{"product_id", r.product_id},
                      {"transaction_id", r.transaction_id},
                      {"purchase_time", r.purchase_time},
                      {"store", "sandbox"}};
  std::string payload = Base64UrlEncode(j.dump());
  MdCtx ctx(EVP_MD_CTX_new());
  unsigned char signature[64];
  // Holds the buffer's capacity going in and the number of bytes written coming out.
  size_t size = sizeof signature;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, _key->pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(payload.data()),
                     payload.size()) != 1)
    return {};
  return payload + "." + Base64UrlEncode(std::string(reinterpret_cast<char*>(signature), size));
}

std::string StoreReceiptSigner::PublicKeyHex() const {
  if (!HasKey()) return {};
  unsigned char raw[32];
  size_t size = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(_key->pkey.get(), raw, &size) != 1) return {};
  return ToHex(raw, size);
}

std::optional<StoreReceiptSigner> StoreReceiptSigner::FromFile(const std::string& path, std::string* error) {
  std::ifstream in(path);
  // A file that cannot be opened becomes a JSON null, so it ends in the same error as one with the
  // wrong content.
  nlohmann::json j = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
  if (!j.is_object() || !j.contains("private_key") || !j["private_key"].is_string()) {
    if (error) *error = path + ": expected a JSON object with a \"private_key\" string";
    return std::nullopt;
  }
  StoreReceiptSigner signer(j["private_key"].get<std::string>());
  if (!signer.HasKey()) {
    if (error) *error = path + ": \"private_key\" must be 64 hexadecimal digits";
    return std::nullopt;
  }
  return signer;
}

}  // namespace server
