/*
 * Issues and checks access tokens for the accounts listed in the settings, and answers lookups on
 * those accounts. IssueToken joins the account id and an expiry time, then appends their HMAC;
 * Verify recomputes that HMAC before it reads either part. Nothing is stored per token, so one
 * stays valid until it expires, its account leaves the settings or the secret changes.
 */
#include "server/social_network.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

namespace server {

std::string HmacSha256Hex(const std::string& key, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The clock is kept by reference and must outlive this object. Hours are widened to 64 bits before
// the multiplication, so it cannot overflow an int.
SocialNetwork::SocialNetwork(const Settings& settings, const Clock& clock)
    : _accounts(settings.social_accounts),
      _secret(settings.social_token_secret),
      _lifetime(static_cast<int64_t>(settings.social_token_hours) * 3600),
      _clock(clock) {}

bool SocialNetwork::Exists(const std::string& id) const {
  return std::any_of(_accounts.begin(), _accounts.end(), [&](const auto& a) { return a.id == id; });
}

std::string SocialNetwork::Name(const std::string& id) const {
  for (const auto& a : _accounts) {
    if (a.id == id) return a.name;
  }
  return std::string();
}

std::vector<std::string> SocialNetwork::Friends(const std::string& id) const {
  std::vector<std::string> out;
  auto add = [&](const std::string& f) {
    // Drops the account itself, duplicates from friendships listed on both sides, and ids without
    // an account.
    if (f != id && std::find(out.begin(), out.end(), f) == out.end() && Exists(f)) out.push_back(f);
  };
  for (const auto& a : _accounts) {
    if (a.id == id) {
      for (const auto& f : a.friends) add(f);
    } else if (std::find(a.friends.begin(), a.friends.end(), id) != a.friends.end()) {
      add(a.id);
    }
  }
  return out;
}

std::string SocialNetwork::Sign(const std::string& text) const {
  return HmacSha256Hex(_secret, "token:" + text);
}

std::string SocialNetwork::IssueToken(const std::string& id) const {
  // At time 1000 with a lifetime of 3600, id 7 gives the body 7.4600.
  std::string body = id + "." + std::to_string(_clock.Now() + _lifetime);
  return body + "." + Sign(body);
}

std::optional<std::string> SocialNetwork::Verify(const std::string& token) const {
  size_t last = token.rfind('.');
  if (last == std::string::npos) return std::nullopt;
  std::string body = token.substr(0, last);
  if (!ConstantTimeEquals(token.substr(last + 1), Sign(body))) return std::nullopt;
  // Splitting at the last dot keeps ids that contain dots whole.
  size_t dot = body.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string id = body.substr(0, dot);
  int64_t expiry = 0;
  try {
    expiry = std::stoll(body.substr(dot + 1));
  } catch (...) {
    return std::nullopt;
  }
  // A token is still accepted in the second equal to its expiry.
  if (expiry < _clock.Now() || !Exists(id)) return std::nullopt;
  return id;
}

}  // namespace server
