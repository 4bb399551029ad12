// The cipher of the "info" value of every server request: Rijndael-256-CBC with zero padding under a key
// shared with the server, sent as Base64 of ciphertext + "-[--IV-[-" + a fresh 32-byte vector.
// The client encrypts; the server decrypts strictly. Stateless; the key is a setting passed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace protocol {

class SecurityNetwork {
 public:
  // Fills the span with fresh random bytes; false when no randomness is available.
  using RandomSource = std::function<bool(std::span<uint8_t>)>;

  static constexpr std::string_view MARKER = "-[--IV-[-";
  static constexpr size_t KEY_BYTES = 32;
  static constexpr size_t IV_BYTES = 32;
  // The longest Base64 text Decrypt looks at; real requests are a few hundred characters.
  static constexpr size_t MAX_TEXT_LENGTH = 64 * 1024;

  // Encrypts `message` (UTF-8) under `key` (32 bytes) with a vector drawn from `random` (the system's
  // secure generator unless a test injects one). Nullopt when the key has the wrong size or the random
  // source fails; no request may then be sent.
  static std::optional<std::string> Encrypt(std::string_view message, std::string_view key,
                                            const RandomSource& random = DefaultRandom());

  // The receiver's side: accepts only what Encrypt can produce (canonical Base64, whole blocks, the
  // marker in its place, UTF-8 text without NUL once the trailing zero bytes are stripped). Every
  // failure gives the same nullopt, so a caller cannot tell a bad key from a bad text.
  static std::optional<std::string> Decrypt(std::string_view text, std::string_view key);

  static const RandomSource& DefaultRandom();
};

}  // namespace protocol
