#include "server/store_receipts.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "server/social_network.h"

namespace server {
namespace {

const char* const B64URL = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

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

std::optional<std::string> Base64UrlDecode(const std::string& in) {
  std::string out;
  uint32_t v = 0;
  int bits = 0;
  for (char c : in) {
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

}  // namespace

std::string StoreReceipts::Sign(const StoreReceipt& r) const {
  nlohmann::json j = {{"product_id", r.product_id},
                      {"transaction_id", r.transaction_id},
                      {"purchase_time", r.purchase_time},
                      {"store", "sandbox"}};
  std::string payload = Base64UrlEncode(j.dump());
  return payload + "." + HmacSha256Hex(_key, payload);
}

std::optional<StoreReceipt> StoreReceipts::Verify(const std::string& receipt) const {
  if (receipt.size() > 4096) return std::nullopt;
  size_t dot = receipt.find('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string payload = receipt.substr(0, dot);
  if (!ConstantTimeEquals(receipt.substr(dot + 1), HmacSha256Hex(_key, payload))) return std::nullopt;
  auto text = Base64UrlDecode(payload);
  if (!text) return std::nullopt;
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  StoreReceipt r;
  for (auto [name, field] :
       {std::pair{"product_id", &r.product_id}, std::pair{"transaction_id", &r.transaction_id},
        std::pair{"purchase_time", &r.purchase_time}}) {
    if (!j.contains(name) || !j[name].is_string()) return std::nullopt;
    *field = j[name].get<std::string>();
  }
  if (r.product_id.empty() || r.transaction_id.empty()) return std::nullopt;
  return r;
}

}  // namespace server
