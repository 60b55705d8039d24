/*
 * Makes random tokens and ids, derives password hashes and encodes or digests bytes as text.
 * Everything random goes through random_bytes, whose empty result on failure is passed up as an
 * empty string, so callers must test for empty before using a value. The shape checks look only at
 * length and alphabet and say nothing about whether a token or key is known.
 */
#include "service/credentials.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "platform/core/secure_random.h"

namespace vg::service {

// A count of zero also gives an empty result, which callers cannot tell from a failure.
Bytes random_bytes(std::size_t count) {
  Bytes out(count);
  if (!vg::secure_bytes(out.data(), out.size())) return {};
  return out;
}

// The same password gives the same bytes only with the same salt, iterations and length, so all
// three must match when a stored hash is checked.
Bytes pbkdf2_sha256(std::string_view password, const Bytes& salt, int iterations, std::size_t length) {
  Bytes out(length);
  const int ok = PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                                   static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                   static_cast<int>(out.size()), out.data());
  if (ok != 1) return {};
  return out;
}

bool equal_constant_time(const Bytes& a, const Bytes& b) {
  // Two empty values do not match, so two failed hashes cannot pass as equal.
  if (a.size() != b.size() || a.empty()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64url(const Bytes& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // The exact length without padding: 32 bytes give (128 + 2) / 3 = 43 characters.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes become four 6-bit indexes: 4D 61 6E gives 19, 22, 5 and 46, written "TWFu".
    const unsigned v = (unsigned{bytes[i]} << 16u) | (unsigned{bytes[i + 1]} << 8u) | bytes[i + 2];
    out.push_back(alphabet[(v >> 18u) & 63u]);
    out.push_back(alphabet[(v >> 12u) & 63u]);
    out.push_back(alphabet[(v >> 6u) & 63u]);
    out.push_back(alphabet[v & 63u]);
  }
  // One byte left over gives two characters, two give three. For 32 bytes, ten groups give 40
  // characters and the last two bytes the other 3.
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const unsigned v = unsigned{bytes[i]} << 16u;
    out.push_back(alphabet[(v >> 18u) & 63u]);
    out.push_back(alphabet[(v >> 12u) & 63u]);
  } else if (rest == 2) {
    const unsigned v = (unsigned{bytes[i]} << 16u) | (unsigned{bytes[i + 1]} << 8u);
    out.push_back(alphabet[(v >> 18u) & 63u]);
    out.push_back(alphabet[(v >> 12u) & 63u]);
    out.push_back(alphabet[(v >> 6u) & 63u]);
  }
  return out;
}

std::string hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    // High half first, so 0x0A is written "0a".
    out.push_back(digits[b >> 4u]);
    out.push_back(digits[b & 15u]);
  }
  return out;
}

std::string sha256_hex(std::string_view text) {
  Bytes digest(SHA256_DIGEST_LENGTH);
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  return hex(digest);
}

std::string new_token() {
  const Bytes bytes = random_bytes(kTokenBytes);
  if (bytes.empty()) return {};
  return base64url(bytes);
}

bool is_token_shape(std::string_view text) {
  if (text.size() != kTokenChars) return false;
  for (char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool is_guest_key_shape(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

std::string new_account_id() {
  const Bytes bytes = random_bytes(16);
  if (bytes.empty()) return {};
  return "acc-" + hex(bytes);
}

}  // namespace vg::service
