/*
 * Keeps game settings encrypted in a preference store and checks each one when it is read back.
 * Install derives the keys and sets the store that all the other calls share, so it has to come
 * first; until then writes are dropped and reads give the default. A write appends a hash to the
 * value, encrypts both and stores the result under a derived entry name. A read reverses this
 * through Verify, and an entry that fails any step reads as if it were missing. Numbers and
 * booleans travel as text over the same path.
 */
#include "game/core/security_player_prefs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "platform/log.h"

#include "protocol/crypto.h"

namespace game {

namespace crypto = protocol::crypto;

// The store is kept as a raw pointer and not owned, so it must stay alive until Uninstall. If
// either derivation fails, any earlier installation is cleared too and false is returned.
bool SecurityPlayerPrefs::Install(platform::PreferenceStore* store,
                                  const SecurityPlayerPrefsSettings& settings) {
  auto nameKey = crypto::Pbkdf2HmacSha1(settings.key_password, settings.salt, ITERATIONS, 16);
  auto cipher = crypto::Pbkdf2HmacSha1(settings.cipher_password, settings.salt, ITERATIONS, 48);
  if (!nameKey || !cipher) {
    Uninstall();
    return false;
  }
  _saltForKey = crypto::Base64Encode(*nameKey);
  // The 48 derived bytes are split in two: bytes 0 to 31 are the AES-256 key and bytes 32 to 47
  // the 16-byte CBC initialization vector.
  _keys.assign(cipher->begin(), cipher->begin() + 32);
  _iv.assign(cipher->begin() + 32, cipher->end());
  _store = store;
  // Has to follow the key setup above, since finding damaged entries means decrypting them and
  // computing entry names.
  if (_store && _store->Salvaged()) DropDamagedEntries();
  return true;
}

// Removes the entries that no longer verify and logs what was lost, by key name where it is known.
// The names come from a table computed forward from the known keys.
void SecurityPlayerPrefs::DropDamagedEntries() {
  std::map<std::string, std::string> names;  // entry name -> the key it stands for
  for (const char* key : prefs_keys::ALL) names.emplace(EntryName(key), key);
  auto nameOf = [&](const std::string& entry) {
    auto known = names.find(entry);
    return known != names.end() ? "\"" + known->second + "\"" : "an entry named " + entry;
  };
  std::vector<std::string> lost;
  std::vector<std::string> damaged;
  // Damaged entries are collected first and deleted in a second loop, so the store does not change
  // while it is being walked.
  for (const auto& [entry, stored] : _store->Entries())
    if (!Verify(stored)) damaged.push_back(entry);
  for (const std::string& entry : damaged) {
    lost.push_back(nameOf(entry));
    _store->DeleteKey(entry);
  }
  // Unreadable lines: the name is all that can still be told, when it survived.
  for (const std::string& line : _store->SalvageDroppedLines()) {
    // Takes the text before the first '='; without one, find returns npos and min keeps the whole
    // line.
    const std::string entry = line.substr(0, std::min(line.find('='), line.size()));
    lost.push_back(names.contains(entry) ? nameOf(entry) : "an unreadable line");
  }
  if (lost.empty()) return;
  std::string message = "settings lost to the damaged file: ";
  for (size_t i = 0; i < lost.size(); ++i) message += (i ? ", " : "") + lost[i];
  platform::Log(platform::LogLevel::Warning, message);
}

void SecurityPlayerPrefs::Uninstall() {
  _store = nullptr;
  _saltForKey.clear();
  _keys.clear();
  _iv.clear();
}

std::string SecurityPlayerPrefs::MakeHash(const std::string& text) {
  return crypto::Md5Hex(text);
}

// An empty result means encryption failed; SetSecurityValue then writes nothing and the earlier
// entry stays.
std::string SecurityPlayerPrefs::Encrypt(const std::string& text) {
  auto bytes = crypto::Aes256CbcEncrypt(_keys, _iv, crypto::AsBytes(text));
  return bytes ? crypto::Base64Encode(*bytes) : std::string();
}

std::optional<std::string> SecurityPlayerPrefs::Decrypt(const std::string& text) {
  auto cipher = crypto::Base64Decode(text);
  if (!cipher) return std::nullopt;
  auto plain = crypto::Aes256CbcDecrypt(_keys, _iv, *cipher);
  if (!plain) return std::nullopt;
  return crypto::AsText(*plain);
}

void SecurityPlayerPrefs::SetSecurityValue(const std::string& key, const std::string& value) {
  if (!_store) return;
  std::string stored = Encrypt(value + MakeHash(value));
  if (stored.empty()) return;
  _store->SetString(EntryName(key), stored);
}

// Returns an empty string for a missing entry, a failed check and a stored empty string alike, so
// the getters give their default in all three cases.
std::string SecurityPlayerPrefs::GetSecurityValue(const std::string& key) {
  if (!_store) return {};
  std::string stored = _store->GetString(EntryName(key), "");
  if (stored.empty()) return {};
  return Verify(stored).value_or("");
}

// The hash is the tail of the decrypted text: "12" is stored as "12" plus its hash, and the value
// is accepted only if hashing "12" again gives that tail. An empty value is still valid, which is
// why the result is an optional.
std::optional<std::string> SecurityPlayerPrefs::Verify(const std::string& stored) {
  auto plain = Decrypt(stored);
  if (!plain || plain->size() < _hashLen) return std::nullopt;
  std::string value = plain->substr(0, plain->size() - _hashLen);
  if (MakeHash(value) != plain->substr(plain->size() - _hashLen)) return std::nullopt;
  return value;
}

void SecurityPlayerPrefs::SetString(const std::string& key, const std::string& value) {
  SetSecurityValue(key, value);
}

void SecurityPlayerPrefs::SetInt(const std::string& key, int32_t value) {
  SetSecurityValue(key, std::to_string(value));
}

std::string SecurityPlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  std::string value = GetSecurityValue(key);
  return value.empty() ? defaultValue : value;
}

int32_t SecurityPlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) {
  std::string value = GetSecurityValue(key);
  if (value.empty()) return defaultValue;
  // An optional sign and digits only, the whole text, inside the int32 range.
  const char* begin = value.data();
  const char* end = begin + value.size();
  if (*begin == '+') {
    ++begin;
    if (begin != end && *begin == '-') return defaultValue;  // from_chars would take "+-5" as -5
  }
  int32_t parsed = 0;
  auto [ptr, ec] = std::from_chars(begin, end, parsed);
  // "+7" gives 7 and "-5" gives -5, while "12a", a lone "+" and 2147483648 all give the default.
  if (ec != std::errc() || ptr != end || begin == end) return defaultValue;
  return parsed;
}

void SecurityPlayerPrefs::DeleteKey(const std::string& key) {
  if (!_store) return;
  _store->DeleteKey(EntryName(key));
}

// Case is ignored, so " True " is true; other text such as "1" gives no value.
std::optional<bool> SecurityPlayerPrefs::ParseBool(const std::string& text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Surrounding blanks are tolerated, as the usual boolean parsers do.
  while (!lower.empty() && std::isspace(static_cast<unsigned char>(lower.back()))) lower.pop_back();
  size_t start = 0;
  while (start < lower.size() && std::isspace(static_cast<unsigned char>(lower[start]))) ++start;
  lower.erase(0, start);
  if (lower == "true") return true;
  if (lower == "false") return false;
  return std::nullopt;
}

void SecurityPlayerPrefs::SetBool(const std::string& key, bool value) {
  SetString(key, BoolText(value));
}

// The default serves twice: as text when nothing is stored, and through value_or when the stored
// text is not a boolean.
bool SecurityPlayerPrefs::GetBool(const std::string& key, bool defaultValue) {
  return ParseBool(GetString(key, BoolText(defaultValue))).value_or(defaultValue);
}

}  // namespace game
