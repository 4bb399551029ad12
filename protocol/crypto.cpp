#include "protocol/crypto.h"

#include <algorithm>
#include <bit>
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

// A column as one word: row r of the column is byte r (bits 8r..8r+7), whatever the host's byte order.
constexpr uint32_t Word(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3) {
  return uint32_t{r0} | uint32_t{r1} << 8 | uint32_t{r2} << 16 | uint32_t{r3} << 24;
}

constexpr uint8_t Row(uint32_t column, int r) {
  return static_cast<uint8_t>(column >> (8 * r));
}

// The S-box is derived (multiplicative inverse, then the affine map) rather than typed in, so a typo in
// a 256-entry table cannot hide. The round tables fold SubBytes and MixColumns (or their inverses) into
// one look-up per byte; table i is table 0 rotated by i rows, the contribution of a byte in row i.
struct Tables {
  std::array<uint8_t, 256> forward{};
  std::array<uint8_t, 256> inverse{};
  std::array<std::array<uint32_t, 256>, 4> encrypt{};
  std::array<std::array<uint32_t, 256>, 4> decrypt{};
};

Tables MakeTables() {
  Tables t;
  // Powers of the generator 3 walk every non-zero element; the inverse of 3^i is 3^(255-i).
  std::array<uint8_t, 256> power{}, log{};
  uint8_t p = 1;
  for (int i = 0; i < 255; ++i) {
    power[i] = p;
    log[p] = static_cast<uint8_t>(i);
    p = static_cast<uint8_t>(p ^ XTime(p));
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t inv = x == 0 ? 0 : power[(255 - log[x]) % 255];
    auto rotl = [](uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); };
    const uint8_t s = inv ^ rotl(inv, 1) ^ rotl(inv, 2) ^ rotl(inv, 3) ^ rotl(inv, 4) ^ 0x63;
    t.forward[x] = s;
    t.inverse[s] = static_cast<uint8_t>(x);
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = t.forward[x];
    const uint8_t i = t.inverse[x];
    const uint32_t e = Word(Mul(s, 2), s, s, Mul(s, 3));
    const uint32_t d = Word(Mul(i, 14), Mul(i, 9), Mul(i, 13), Mul(i, 11));
    for (int r = 0; r < 4; ++r) {
      t.encrypt[r][x] = std::rotl(e, 8 * r);
      t.decrypt[r][x] = std::rotl(d, 8 * r);
    }
  }
  return t;
}

// Built on first use; a function-local static so that code running during static initialisation (and
// every thread) sees finished tables.
const Tables& TheTables() {
  static const Tables tables = MakeTables();
  return tables;
}

constexpr size_t NB = 8;  // columns of the 256-bit state
// Row shifts of Rijndael for an 8-column state (not AES's 1, 2, 3): row r of column c comes from
// column c + SHIFT_r.
constexpr size_t SHIFT1 = 1, SHIFT2 = 3, SHIFT3 = 4;

using State = std::array<uint32_t, NB>;

State Load(const uint8_t* bytes) {
  State s;
  for (size_t c = 0; c < NB; ++c)
    s[c] = Word(bytes[4 * c], bytes[4 * c + 1], bytes[4 * c + 2], bytes[4 * c + 3]);
  return s;
}

void Store(const State& s, uint8_t* bytes) {
  for (size_t c = 0; c < NB; ++c) {
    for (int r = 0; r < 4; ++r) bytes[4 * c + r] = Row(s[c], r);
  }
}

// InvMixColumns of one column, by the decryption tables applied to bytes put through the S-box first.
uint32_t InvMixColumn(const Tables& t, uint32_t w) {
  return t.decrypt[0][t.forward[Row(w, 0)]] ^ t.decrypt[1][t.forward[Row(w, 1)]] ^
         t.decrypt[2][t.forward[Row(w, 2)]] ^ t.decrypt[3][t.forward[Row(w, 3)]];
}

}  // namespace

Rijndael256::Rijndael256(std::span<const uint8_t, RIJNDAEL256_KEY_BYTES> key) {
  constexpr size_t NK = RIJNDAEL256_KEY_BYTES / 4;
  constexpr size_t WORDS = NB * (ROUNDS + 1);
  const Tables& t = TheTables();
  for (size_t i = 0; i < NK; ++i)
    _encryptKeys[i] = Word(key[4 * i], key[4 * i + 1], key[4 * i + 2], key[4 * i + 3]);
  uint8_t rcon = 1;
  for (size_t i = NK; i < WORDS; ++i) {
    uint32_t temp = _encryptKeys[i - 1];
    if (i % NK == 0) {
      // RotWord, SubWord, then the round constant into the first byte.
      temp = Word(t.forward[Row(temp, 1)] ^ rcon, t.forward[Row(temp, 2)], t.forward[Row(temp, 3)],
                  t.forward[Row(temp, 0)]);
      rcon = XTime(rcon);
    } else if (i % NK == 4) {
      temp = Word(t.forward[Row(temp, 0)], t.forward[Row(temp, 1)], t.forward[Row(temp, 2)],
                  t.forward[Row(temp, 3)]);
    }
    _encryptKeys[i] = _encryptKeys[i - NK] ^ temp;
  }
  // The equivalent inverse cipher: decryption round r uses InvMixColumns of encryption key r, so that
  // InvSubBytes and InvMixColumns fold into one table look-up as on the way in.
  for (size_t c = 0; c < NB; ++c) {
    _decryptKeys[c] = _encryptKeys[c];
    _decryptKeys[ROUNDS * NB + c] = _encryptKeys[ROUNDS * NB + c];
  }
  for (size_t i = NB; i < ROUNDS * NB; ++i) _decryptKeys[i] = InvMixColumn(t, _encryptKeys[i]);
}

void Rijndael256::EncryptBlock(std::span<const uint8_t, RIJNDAEL256_BLOCK_BYTES> in,
                               std::span<uint8_t, RIJNDAEL256_BLOCK_BYTES> out) const {
  const Tables& t = TheTables();
  const auto& t0 = t.encrypt[0];
  const auto& t1 = t.encrypt[1];
  const auto& t2 = t.encrypt[2];
  const auto& t3 = t.encrypt[3];
  State s = Load(in.data());
  for (size_t c = 0; c < NB; ++c) s[c] ^= _encryptKeys[c];
  for (int round = 1; round < ROUNDS; ++round) {
    const uint32_t* k = &_encryptKeys[round * NB];
    State n;
    for (size_t c = 0; c < NB; ++c) {
      n[c] = t0[Row(s[c], 0)] ^ t1[Row(s[(c + SHIFT1) % NB], 1)] ^ t2[Row(s[(c + SHIFT2) % NB], 2)] ^
             t3[Row(s[(c + SHIFT3) % NB], 3)] ^ k[c];
    }
    s = n;
  }
  const uint32_t* k = &_encryptKeys[ROUNDS * NB];
  State n;
  for (size_t c = 0; c < NB; ++c) {
    n[c] = Word(t.forward[Row(s[c], 0)], t.forward[Row(s[(c + SHIFT1) % NB], 1)],
                t.forward[Row(s[(c + SHIFT2) % NB], 2)], t.forward[Row(s[(c + SHIFT3) % NB], 3)]) ^
           k[c];
  }
  Store(n, out.data());
}

void Rijndael256::DecryptBlock(std::span<const uint8_t, RIJNDAEL256_BLOCK_BYTES> in,
                               std::span<uint8_t, RIJNDAEL256_BLOCK_BYTES> out) const {
  const Tables& t = TheTables();
  const auto& t0 = t.decrypt[0];
  const auto& t1 = t.decrypt[1];
  const auto& t2 = t.decrypt[2];
  const auto& t3 = t.decrypt[3];
  State s = Load(in.data());
  for (size_t c = 0; c < NB; ++c) s[c] ^= _decryptKeys[ROUNDS * NB + c];
  // The inverse row shift takes row r of column c from column c - SHIFT_r.
  for (int round = ROUNDS - 1; round > 0; --round) {
    const uint32_t* k = &_decryptKeys[round * NB];
    State n;
    for (size_t c = 0; c < NB; ++c) {
      n[c] = t0[Row(s[c], 0)] ^ t1[Row(s[(c + NB - SHIFT1) % NB], 1)] ^
             t2[Row(s[(c + NB - SHIFT2) % NB], 2)] ^ t3[Row(s[(c + NB - SHIFT3) % NB], 3)] ^ k[c];
    }
    s = n;
  }
  const uint32_t* k = &_decryptKeys[0];
  State n;
  for (size_t c = 0; c < NB; ++c) {
    n[c] = Word(t.inverse[Row(s[c], 0)], t.inverse[Row(s[(c + NB - SHIFT1) % NB], 1)],
                t.inverse[Row(s[(c + NB - SHIFT2) % NB], 2)], t.inverse[Row(s[(c + NB - SHIFT3) % NB], 3)]) ^
           k[c];
  }
  Store(n, out.data());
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
  // The server decrypts every request with the one key; expanding it once per thread spares the
  // schedule (both directions) on each call.
  struct Expanded {
    std::array<uint8_t, RIJNDAEL256_KEY_BYTES> key;
    Rijndael256 cipher;
  };
  thread_local std::optional<Expanded> last;
  if (!last || !std::equal(last->key.begin(), last->key.end(), key.begin())) {
    std::array<uint8_t, RIJNDAEL256_KEY_BYTES> copy;
    std::copy(key.begin(), key.end(), copy.begin());
    last.emplace(Expanded{copy, Rijndael256(copy)});
  }
  const Rijndael256& cipher = last->cipher;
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
