// The game's local settings store: every entry lives in the platform preference store under a
// hashed name, with an AES-encrypted value that carries its own MD5 check sum, so an entry edited
// or damaged outside the game reads as absent. Static, main thread only. The app installs the
// platform store and the build's secrets once at start; until then reads give their defaults and
// writes are dropped. The installer keeps ownership of the store and uninstalls before it dies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/prefs/preference_store.h"

namespace game {

// The three build secrets (see BuildSettings).
struct SecurityPlayerPrefsSettings {
  std::string key_password;     // derives the salt of the hashed names
  std::string cipher_password;  // derives the value key and vector
  std::vector<uint8_t> salt;    // derivation salt, 8 bytes
};

class SecurityPlayerPrefs {
 public:
  static constexpr int keySize = 256;
  static constexpr int blockSize = 128;
  static constexpr size_t _hashLen = 32;
  static constexpr int ITERATIONS = 1000;

  // Derives the key material from the secrets and starts using `store`. False (and nothing
  // installed) when the derivation fails. When the store had to salvage a damaged file, the
  // entries whose values no longer verify are deleted and the settings lost are logged by name.
  static bool Install(platform::PreferenceStore* store, const SecurityPlayerPrefsSettings& settings);
  static void Uninstall();
  static bool IsInstalled() { return _store != nullptr; }

  static void SetString(const std::string& key, const std::string& value);
  static void SetInt(const std::string& key, int32_t value);
  static std::string GetString(const std::string& key, const std::string& defaultValue);
  static int32_t GetInt(const std::string& key, int32_t defaultValue);
  static void DeleteKey(const std::string& key);

  // Booleans are the texts "True" and "False", read back case-insensitively; any other text reads
  // as the default.
  static void SetBool(const std::string& key, bool value);
  static bool GetBool(const std::string& key, bool defaultValue);
  static std::string BoolText(bool value) { return value ? "True" : "False"; }
  static std::optional<bool> ParseBool(const std::string& text);

  // MD5 of the UTF-8 text as 32 lower-case hexadecimal digits.
  static std::string MakeHash(const std::string& text);
  // AES-256-CBC, PKCS#7, the derived key and fixed vector, Base64 text.
  static std::string Encrypt(const std::string& text);
  static std::optional<std::string> Decrypt(const std::string& text);
  // The platform store's name of the entry for `key`.
  static std::string EntryName(const std::string& key) { return MakeHash(key + _saltForKey); }
  static const std::string& SaltForKey() { return _saltForKey; }

 private:
  static void SetSecurityValue(const std::string& key, const std::string& value);
  static std::string GetSecurityValue(const std::string& key);
  // The value a stored text carries, or nullopt when it does not decrypt or fails its check sum.
  static std::optional<std::string> Verify(const std::string& stored);
  static void DropDamagedEntries();

  static inline platform::PreferenceStore* _store = nullptr;
  static inline std::string _saltForKey;
  static inline std::vector<uint8_t> _keys;
  static inline std::vector<uint8_t> _iv;
};

// The keys the game keeps in the store (booleans are "True"/"False", date-times in the form
// FormatDateTime writes). The review keys carry the client version.
namespace prefs_keys {
inline constexpr const char* IS_SOUND = "isSound";                            // bool, default true
inline constexpr const char* IS_BGM = "isBGM";                                // bool, default true
inline constexpr const char* IS_CALLER = "isCaller";                          // bool, default true
inline constexpr const char* IS_NOTIFICATION = "isNotification";              // bool, default true
inline constexpr const char* IS_TOKEN_SENT = "isTokenSent";                   // bool, default false
inline constexpr const char* IS_REVIEW = "isReview1.1.1";                     // bool, default false
inline constexpr const char* IS_REVIEW_REQUESTED = "isReviewRequested1.1.1";  // bool, default false
inline constexpr const char* THEME = "Theme";                                 // int, default 0
inline constexpr const char* OPEN_COUNT = "OpenCount";                        // int, default 0
inline constexpr const char* PLAY_COUNT = "PlayCount";                        // int, default 0
inline constexpr const char* BANNER = "banner";                               // date-time, default empty
inline constexpr const char* BANNER_INFO = "BannerInfo";                      // text, default empty
inline constexpr const char* LAST_OPEN = "LastOpen";                          // date-time, never read
inline constexpr const char* HOURLY = "Hourly";                               // date-time, never read
inline constexpr const char* FB_TOKEN = "FBToken";                            // text, written empty on reset
inline constexpr const char* ALL[] = {
    IS_SOUND, IS_BGM,     IS_CALLER,  IS_NOTIFICATION, IS_TOKEN_SENT, IS_REVIEW, IS_REVIEW_REQUESTED,
    THEME,    OPEN_COUNT, PLAY_COUNT, BANNER,          BANNER_INFO,   LAST_OPEN, HOURLY,
    FB_TOKEN};
}  // namespace prefs_keys

}  // namespace game
