/*
 * Reads a build's settings from JSON and can redirect them to another server. LoadBuildSettings()
 * reads the file and passes its text to ParseBuildSettings(), which checks the members and returns
 * either a complete object or none. FollowServer() edits settings that are already loaded. Error
 * messages name the member at fault but not its value, which keeps secrets out of them.
 */
#include "game/core/build_settings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace game {
namespace {

bool ReadText(const nlohmann::json& json, const char* name, std::string& out, std::string* error) {
  auto it = json.find(name);
  if (it == json.end() || !it->is_string()) {
    if (error) *error = std::string("settings: \"") + name + "\" must be a text";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// Two digits make one byte, in either case: "0a" gives 10. An odd length or a foreign character
// fails, and `out` may then hold the bytes read so far.
bool ReadHex(const std::string& text, std::vector<uint8_t>& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

}  // namespace

void FollowServer(BuildSettings& settings, std::string server_url) {
  while (!server_url.empty() && server_url.back() == '/') server_url.pop_back();
  const std::string old = settings.server_url;
  auto move = [&](std::string& url) {
    if (!old.empty() && url.starts_with(old) && (url.size() == old.size() || url[old.size()] == '/'))
      url = server_url + url.substr(old.size());
  };
  move(settings.cross_url);
  move(settings.graph_url);
  settings.server_url = server_url;
  // This applies to a graph address that did not move as well.
  if (!settings.graph_url.empty() && settings.graph_url.back() != '/') settings.graph_url += '/';
}

std::optional<BuildSettings> ParseBuildSettings(const std::string& text, std::string* error) {
  // With exceptions off, malformed text yields a discarded value. That is not an object either, so
  // one check covers both cases.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) {
    if (error) *error = "settings: the file is not a JSON object";
    return std::nullopt;
  }
  BuildSettings s;
  std::string salt;
  // The chain stops at the first failure, so `error` names the first bad member in this order. An
  // empty string passes here.
  if (!ReadText(json, "server_url", s.server_url, error) ||
      !ReadText(json, "cross_url", s.cross_url, error) ||
      !ReadText(json, "review_url", s.review_url, error) ||
      !ReadText(json, "cipher_key", s.cipher_key, error) ||
      !ReadText(json, "prefs_key_password", s.prefs_key_password, error) ||
      !ReadText(json, "prefs_cipher_password", s.prefs_cipher_password, error) ||
      !ReadText(json, "prefs_salt", salt, error) ||
      !ReadText(json, "ad_unit_rewarded", s.ad_unit_rewarded, error) ||
      !ReadText(json, "ad_unit_banner", s.ad_unit_banner, error) ||
      !ReadText(json, "ad_unit_interstitial", s.ad_unit_interstitial, error) ||
      !ReadText(json, "graph_url", s.graph_url, error) ||
      !ReadText(json, "support_email", s.support_email, error))
    return std::nullopt;
  // The length is checked after decoding: 16 digits give 8 bytes.
  if (!ReadHex(salt, s.prefs_salt) || s.prefs_salt.size() != 8) {
    if (error) *error = "settings: \"prefs_salt\" must be 16 hexadecimal digits (8 bytes)";
    return std::nullopt;
  }
  if (s.cipher_key.size() != 32) {
    if (error) *error = "settings: \"cipher_key\" must have 32 characters (the server's request key)";
    return std::nullopt;
  }
  while (!s.server_url.empty() && s.server_url.back() == '/') s.server_url.pop_back();
  return s;
}

std::optional<BuildSettings> LoadBuildSettings(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "settings: cannot read " + file.string() + " (pass --settings FILE)";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseBuildSettings(text.str(), error);
}

}  // namespace game
