// The settings of a build: server addresses, links, the request cipher key, the settings-store
// secrets, ad unit ids and the support address. The app reads them from a settings file once at
// start; `Game` keeps its copy. Secrets here are never logged or shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace game {

struct BuildSettings {
  std::string server_url;             // game server base, without trailing slash
  std::string cross_url;              // cross-promotion banner service
  std::string review_url;             // the app's store page
  std::string cipher_key;             // 32 characters, shared with the server
  std::string prefs_key_password;     // 33 characters: derives the hashed entry names
  std::string prefs_cipher_password;  // 33 characters: derives the value cipher key and vector
  std::vector<uint8_t> prefs_salt;    // 8 bytes
  std::string ad_unit_rewarded;
  std::string ad_unit_banner;
  std::string ad_unit_interstitial;
  std::string graph_url;  // social network's graph API base
  std::string support_email;
};

// Points the settings at another game server: the services that lived on the old server's
// address (graph, cross-promotion) move with it. The graph base ends in "/".
void FollowServer(BuildSettings& settings, std::string server_url);

// Reads a settings file (a JSON object; "prefs_salt" as 16 hexadecimal digits). Every member is
// required, so a build never runs with a half-filled configuration. On failure returns none and
// says in `error` which member is wrong and what is expected.
std::optional<BuildSettings> LoadBuildSettings(const std::filesystem::path& file, std::string* error);

// The same from JSON text, for tests and for an embedded default.
std::optional<BuildSettings> ParseBuildSettings(const std::string& text, std::string* error);

}  // namespace game
