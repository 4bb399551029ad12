/*
 * Turns a request text into the Base64 info value and back. Encrypt pads the text, enciphers it
 * under a newly drawn vector and appends the marker and that vector in the clear. Decrypt works
 * from the end, because only the tail has a fixed length: it cuts off vector and marker, deciphers
 * the rest, strips the zero bytes and accepts the result only as well-formed UTF-8. Each step that
 * fails ends the call with nullopt.
 */
#include "protocol/security_network.h"

#include <array>
#include <cstring>

#include "protocol/crypto.h"

namespace protocol {

namespace {

constexpr size_t BLOCK = crypto::RIJNDAEL256_BLOCK_BYTES;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, and no NUL (which no request
// field carries and which zero padding could not have kept anyway).
bool IsCleanUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    if (lead == 0) return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    uint32_t code;
    // The smallest code point that needs this length. The bytes C0 AF decode to 0x2f, which is
    // below 0x80, so this overlong form is refused.
    uint32_t minimum;
    if ((lead & 0xe0) == 0xc0) {
      length = 2, code = lead & 0x1f, minimum = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
      length = 3, code = lead & 0x0f, minimum = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
      length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
      // A continuation byte without a lead (0x80 to 0xbf), or a lead of 0xf8 and above.
      return false;
    }
    // Must come before the loop, which would otherwise read past the end of a character that is
    // cut short.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xc0) != 0x80) return false;
      code = (code << 6) | (byte(i + k) & 0x3f);
    }
    // ED A0 80 decodes to 0xd800, the first surrogate, and fails here although its bytes are
    // formed correctly.
    if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

}  // namespace

const SecurityNetwork::RandomSource& SecurityNetwork::DefaultRandom() {
  // Static, so the reference handed out as Encrypt's default argument stays valid between calls.
  static const RandomSource source = [](std::span<uint8_t> out) { return crypto::SecureRandom(out); };
  return source;
}

std::optional<std::string> SecurityNetwork::Encrypt(std::string_view message, std::string_view key,
                                                    const RandomSource& random) {
  // Calling an empty std::function would throw, so a missing source is treated like a failing one.
  if (key.size() != KEY_BYTES || !random) return std::nullopt;
  std::array<uint8_t, IV_BYTES> iv{};
  if (!random(iv)) return std::nullopt;

  // Zero padding to whole blocks; an exact multiple (or nothing) gets none.
  crypto::Bytes plain((message.size() + BLOCK - 1) / BLOCK * BLOCK, 0);
  // With an empty message data() may be null, which memcpy must not be given even for zero bytes.
  if (!message.empty()) std::memcpy(plain.data(), message.data(), message.size());
  auto cipher = crypto::Rijndael256CbcEncrypt(crypto::AsBytes(key), iv, plain);
  if (!cipher) return std::nullopt;

  // Decrypt counts back from the end, so the marker has to come first and the vector last.
  cipher->insert(cipher->end(), MARKER.begin(), MARKER.end());
  cipher->insert(cipher->end(), iv.begin(), iv.end());
  return crypto::Base64Encode(*cipher);
}

std::optional<std::string> SecurityNetwork::Decrypt(std::string_view text, std::string_view key) {
  if (key.size() != KEY_BYTES || text.size() > MAX_TEXT_LENGTH) return std::nullopt;
  const auto bytes = crypto::Base64Decode(text);
  constexpr size_t TAIL = MARKER.size() + IV_BYTES;
  // The tail is 9 + 32 = 41 bytes. The size is compared with it before the subtraction, which is
  // unsigned and would wrap for shorter input.
  if (!bytes || bytes->size() < TAIL || (bytes->size() - TAIL) % BLOCK != 0) return std::nullopt;

  const std::span<const uint8_t> all(*bytes);
  const auto cipher = all.first(all.size() - TAIL);
  const auto marker = all.subspan(cipher.size(), MARKER.size());
  const auto iv = all.last(IV_BYTES);
  if (crypto::AsText(marker) != MARKER) return std::nullopt;

  auto plain = crypto::Rijndael256CbcDecrypt(crypto::AsBytes(key), iv, cipher);
  if (!plain) return std::nullopt;
  while (!plain->empty() && plain->back() == 0) plain->pop_back();
  std::string message = crypto::AsText(*plain);
  if (!IsCleanUtf8(message)) return std::nullopt;
  return message;
}

}  // namespace protocol
