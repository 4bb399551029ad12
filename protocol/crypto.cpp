#include "protocol/crypto.h"

#include <climits>
#include <cstring>
#include <memory>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace protocol::crypto {

// ---- Rijndael-256 ----

namespace {

constexpr uint8_t XTime(uint8_t x) {
  return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

constexpr uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  while (b) {
    if (b & 1) product ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return product;
}

// The S-box is derived (multiplicative inverse, then the affine map) rather than typed in, so a typo in
// a 256-entry table cannot hide.
struct SBoxes {
  std::array<uint8_t, 256> forward{};
  std::array<uint8_t, 256> inverse{};
};

constexpr SBoxes MakeSBoxes() {
  SBoxes boxes;
  for (int x = 0; x < 256; ++x) {
    uint8_t inv = 0;
    if (x != 0) {
      // x^254 is the inverse in GF(2^8).
      uint8_t power = 1;
      for (int i = 0; i < 254; ++i) power = Mul(power, static_cast<uint8_t>(x));
      inv = power;
    }
    auto rotl = [](uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); };
    const uint8_t s = inv ^ rotl(inv, 1) ^ rotl(inv, 2) ^ rotl(inv, 3) ^ rotl(inv, 4) ^ 0x63;
    boxes.forward[x] = s;
    boxes.inverse[s] = static_cast<uint8_t>(x);
  }
  return boxes;
}

// Built on first use (too many steps for a compile-time constant on every compiler); a function-local
// static so that code running during static initialisation still sees the tables.
const SBoxes& Boxes() {
  static const SBoxes boxes = MakeSBoxes();
  return boxes;
}
constexpr size_t NB = 8;  // columns of the 256-bit state
// Row shifts of Rijndael for an 8-column state.
constexpr size_t SHIFTS[4] = {0, 1, 3, 4};

using State = std::array<uint8_t, RIJNDAEL256_BLOCK_BYTES>;  // byte c*4 + r is row r of column c

void AddRoundKey(State& s, const uint8_t* key) {
  for (size_t i = 0; i < s.size(); ++i) s[i] ^= key[i];
}

void SubBytes(State& s, const std::array<uint8_t, 256>& box) {
  for (uint8_t& b : s) b = box[b];
}

void ShiftRows(State& s, bool inverse) {
  for (size_t r = 1; r < 4; ++r) {
    uint8_t row[NB];
    for (size_t c = 0; c < NB; ++c) {
      if (inverse) {
        row[(c + SHIFTS[r]) % NB] = s[c * 4 + r];
      } else {
        row[c] = s[((c + SHIFTS[r]) % NB) * 4 + r];
      }
    }
    for (size_t c = 0; c < NB; ++c) s[c * 4 + r] = row[c];
  }
}

void MixColumns(State& s) {
  for (size_t c = 0; c < NB; ++c) {
    uint8_t* a = &s[c * 4];
    const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    a[0] = XTime(a0) ^ (XTime(a1) ^ a1) ^ a2 ^ a3;
    a[1] = a0 ^ XTime(a1) ^ (XTime(a2) ^ a2) ^ a3;
    a[2] = a0 ^ a1 ^ XTime(a2) ^ (XTime(a3) ^ a3);
    a[3] = (XTime(a0) ^ a0) ^ a1 ^ a2 ^ XTime(a3);
  }
}

void InvMixColumns(State& s) {
  for (size_t c = 0; c < NB; ++c) {
    uint8_t* a = &s[c * 4];
    const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    a[0] = Mul(a0, 0x0e) ^ Mul(a1, 0x0b) ^ Mul(a2, 0x0d) ^ Mul(a3, 0x09);
    a[1] = Mul(a0, 0x09) ^ Mul(a1, 0x0e) ^ Mul(a2, 0x0b) ^ Mul(a3, 0x0d);
    a[2] = Mul(a0, 0x0d) ^ Mul(a1, 0x09) ^ Mul(a2, 0x0e) ^ Mul(a3, 0x0b);
    a[3] = Mul(a0, 0x0b) ^ Mul(a1, 0x0d) ^ Mul(a2, 0x09) ^ Mul(a3, 0x0e);
  }
}

}  // namespace

Rijndael256::Rijndael256(std::span<const uint8_t, RIJNDAEL256_KEY_BYTES> key) {
  constexpr size_t NK = RIJNDAEL256_KEY_BYTES / 4;
  constexpr size_t WORDS = NB * (ROUNDS + 1);
  std::memcpy(_roundKeys.data(), key.data(), key.size());
  uint8_t rcon = 1;
  for (size_t i = NK; i < WORDS; ++i) {
    uint8_t temp[4];
    std::memcpy(temp, &_roundKeys[(i - 1) * 4], 4);
    if (i % NK == 0) {
      const uint8_t first = temp[0];
      temp[0] = Boxes().forward[temp[1]] ^ rcon;
      temp[1] = Boxes().forward[temp[2]];
      temp[2] = Boxes().forward[temp[3]];
      temp[3] = Boxes().forward[first];
      rcon = XTime(rcon);
    } else if (i % NK == 4) {
      for (uint8_t& b : temp) b = Boxes().forward[b];
    }
    for (size_t b = 0; b < 4; ++b) _roundKeys[i * 4 + b] = _roundKeys[(i - NK) * 4 + b] ^ temp[b];
  }
}

void Rijndael256::EncryptBlock(std::span<const uint8_t, RIJNDAEL256_BLOCK_BYTES> in,
                               std::span<uint8_t, RIJNDAEL256_BLOCK_BYTES> out) const {
  State s;
  std::memcpy(s.data(), in.data(), s.size());
  AddRoundKey(s, &_roundKeys[0]);
  for (int round = 1; round < ROUNDS; ++round) {
    SubBytes(s, Boxes().forward);
    ShiftRows(s, false);
    MixColumns(s);
    AddRoundKey(s, &_roundKeys[round * RIJNDAEL256_BLOCK_BYTES]);
  }
  SubBytes(s, Boxes().forward);
  ShiftRows(s, false);
  AddRoundKey(s, &_roundKeys[ROUNDS * RIJNDAEL256_BLOCK_BYTES]);
  std::memcpy(out.data(), s.data(), s.size());
}

void Rijndael256::DecryptBlock(std::span<const uint8_t, RIJNDAEL256_BLOCK_BYTES> in,
                               std::span<uint8_t, RIJNDAEL256_BLOCK_BYTES> out) const {
  State s;
  std::memcpy(s.data(), in.data(), s.size());
  AddRoundKey(s, &_roundKeys[ROUNDS * RIJNDAEL256_BLOCK_BYTES]);
  for (int round = ROUNDS - 1; round > 0; --round) {
    ShiftRows(s, true);
    SubBytes(s, Boxes().inverse);
    AddRoundKey(s, &_roundKeys[round * RIJNDAEL256_BLOCK_BYTES]);
    InvMixColumns(s);
  }
  ShiftRows(s, true);
  SubBytes(s, Boxes().inverse);
  AddRoundKey(s, &_roundKeys[0]);
  std::memcpy(out.data(), s.data(), s.size());
}

namespace {

bool CbcArgumentsFit(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                     std::span<const uint8_t> data) {
  return key.size() == RIJNDAEL256_KEY_BYTES && iv.size() == RIJNDAEL256_BLOCK_BYTES &&
         data.size() % RIJNDAEL256_BLOCK_BYTES == 0;
}

}  // namespace

std::optional<Bytes> Rijndael256CbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                           std::span<const uint8_t> data) {
  if (!CbcArgumentsFit(key, iv, data)) return std::nullopt;
  const Rijndael256 cipher(key.first<RIJNDAEL256_KEY_BYTES>());
  Bytes out(data.size());
  std::array<uint8_t, RIJNDAEL256_BLOCK_BYTES> chain;
  std::memcpy(chain.data(), iv.data(), chain.size());
  for (size_t offset = 0; offset < data.size(); offset += RIJNDAEL256_BLOCK_BYTES) {
    for (size_t i = 0; i < chain.size(); ++i) chain[i] ^= data[offset + i];
    cipher.EncryptBlock(chain,
                        std::span<uint8_t, RIJNDAEL256_BLOCK_BYTES>(&out[offset], RIJNDAEL256_BLOCK_BYTES));
    std::memcpy(chain.data(), &out[offset], chain.size());
  }
  return out;
}

std::optional<Bytes> Rijndael256CbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                           std::span<const uint8_t> data) {
  if (!CbcArgumentsFit(key, iv, data)) return std::nullopt;
  const Rijndael256 cipher(key.first<RIJNDAEL256_KEY_BYTES>());
  Bytes out(data.size());
  const uint8_t* previous = iv.data();
  for (size_t offset = 0; offset < data.size(); offset += RIJNDAEL256_BLOCK_BYTES) {
    std::span<uint8_t, RIJNDAEL256_BLOCK_BYTES> block(&out[offset], RIJNDAEL256_BLOCK_BYTES);
    cipher.DecryptBlock(data.subspan(offset).first<RIJNDAEL256_BLOCK_BYTES>(), block);
    for (size_t i = 0; i < RIJNDAEL256_BLOCK_BYTES; ++i) block[i] ^= previous[i];
    previous = &data[offset];
  }
  return out;
}

// ---- OpenSSL-backed primitives ----

namespace {

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

enum class Direction { ENCRYPT, DECRYPT };

std::optional<Bytes> Aes256Cbc(Direction direction, std::span<const uint8_t> key, std::span<const uint8_t> iv,
                               std::span<const uint8_t> data) {
  if (key.size() != AES256_KEY_BYTES || iv.size() != AES_BLOCK_BYTES) return std::nullopt;
  if (data.size() > static_cast<size_t>(INT_MAX) - AES_BLOCK_BYTES) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  if (!context) return std::nullopt;
  const int enc = direction == Direction::ENCRYPT ? 1 : 0;
  if (EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), enc) != 1) {
    return std::nullopt;
  }
  Bytes out(data.size() + AES_BLOCK_BYTES);
  int written = 0;
  int final_written = 0;
  if (EVP_CipherUpdate(context.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) !=
          1 ||
      EVP_CipherFinal_ex(context.get(), out.data() + written, &final_written) != 1) {
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(written + final_written));
  return out;
}

}  // namespace

std::optional<Bytes> Aes256CbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                      std::span<const uint8_t> data) {
  return Aes256Cbc(Direction::ENCRYPT, key, iv, data);
}

std::optional<Bytes> Aes256CbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                      std::span<const uint8_t> data) {
  return Aes256Cbc(Direction::DECRYPT, key, iv, data);
}

std::array<uint8_t, 16> Md5(std::span<const uint8_t> data) {
  std::array<uint8_t, 16> digest{};
  unsigned int length = 0;
  // MD5 sits in OpenSSL's default provider; a failure here means a broken installation.
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 || length != 16) {
    digest.fill(0);
  }
  return digest;
}

std::string Md5Hex(std::string_view text) {
  return ToHex(Md5(AsBytes(text)));
}

std::optional<Bytes> Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, int iterations,
                                    size_t length) {
  if (iterations < 1 || length > static_cast<size_t>(INT_MAX) ||
      password.size() > static_cast<size_t>(INT_MAX) || salt.size() > static_cast<size_t>(INT_MAX)) {
    return std::nullopt;
  }
  Bytes out(length);
  if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, static_cast<int>(length),
                             out.data()) != 1) {
    return std::nullopt;
  }
  return out;
}

std::string Base64Encode(std::span<const uint8_t> data) {
  std::string out(4 * ((data.size() + 2) / 3), '\0');
  // EVP_EncodeBlock takes an int length; feed it in chunks that are whole groups of three bytes.
  constexpr size_t CHUNK = 3 * 1024 * 1024;
  size_t written = 0;
  for (size_t offset = 0; offset < data.size(); offset += CHUNK) {
    const size_t n = std::min(CHUNK, data.size() - offset);
    written += static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[written]),
                                                   data.data() + offset, static_cast<int>(n)));
  }
  out.resize(written);
  return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (alphabet) {
      if (padding) return std::nullopt;  // data after "="
      continue;
    }
    if (c != '=' || i + 2 < text.size()) return std::nullopt;  // "=" only in the last two places
    ++padding;
  }
  Bytes out(text.size() / 4 * 3);
  const int decoded = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
  if (decoded < 0 || static_cast<size_t>(decoded) != out.size()) return std::nullopt;
  out.resize(out.size() - padding);
  // Re-encoding catches non-zero unused bits ("QR==" and "QQ==" would both decode to "A").
  if (Base64Encode(out) != text) return std::nullopt;
  return out;
}

std::string ToHex(std::span<const uint8_t> data) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    out.push_back(DIGITS[b >> 4]);
    out.push_back(DIGITS[b & 15]);
  }
  return out;
}

std::optional<Bytes> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Bytes out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]);
    const int lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return out;
}

bool SecureRandom(std::span<uint8_t> out) {
  constexpr size_t CHUNK = 1 << 20;
  for (size_t offset = 0; offset < out.size(); offset += CHUNK) {
    const size_t n = std::min(CHUNK, out.size() - offset);
    if (RAND_bytes(out.data() + offset, static_cast<int>(n)) != 1) return false;
  }
  return true;
}

}  // namespace protocol::crypto
