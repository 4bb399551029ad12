// The sandbox social network: its accounts and friendships come from the settings; access tokens are
// signed with a secret (HMAC-SHA256), so any worker can check one without shared state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/clock.h"
#include "server/settings.h"

namespace server {

class SocialNetwork {
 public:
  SocialNetwork(const Settings& settings, const Clock& clock);

  bool Exists(const std::string& id) const;
  std::string Name(const std::string& id) const;
  // Friends in both directions: a listing on either side makes the friendship.
  std::vector<std::string> Friends(const std::string& id) const;
  const std::vector<SandboxSocialAccount>& Accounts() const { return _accounts; }

  std::string IssueToken(const std::string& id) const;
  // The account id a valid, unexpired token was issued to.
  std::optional<std::string> Verify(const std::string& token) const;

 private:
  std::string Sign(const std::string& text) const;

  std::vector<SandboxSocialAccount> _accounts;
  std::string _secret;
  int64_t _lifetime;
  const Clock& _clock;
};

// Lower-case hex HMAC-SHA256.
std::string HmacSha256Hex(const std::string& key, const std::string& data);
// Compares without an early exit, so timing tells nothing about the expected value.
bool ConstantTimeEquals(const std::string& a, const std::string& b);

}  // namespace server
