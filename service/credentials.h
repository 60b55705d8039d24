#pragma once
// Secrets of the service: password hashes, session tokens, guest-key digests.
// Nothing here logs, and nothing keeps a secret longer than the call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vg::service {

using Bytes = std::vector<unsigned char>;

inline constexpr int kPasswordIterations = 200'000;
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kPasswordHashBytes = 32;
inline constexpr std::size_t kTokenBytes = 32;
// 32 bytes in base64url without padding.
inline constexpr std::size_t kTokenChars = 43;

// Bytes from the operating system's secure source; empty when it failed.
Bytes random_bytes(std::size_t count);

// PBKDF2-HMAC-SHA256; empty on failure.
Bytes pbkdf2_sha256(std::string_view password, const Bytes& salt, int iterations,
                    std::size_t length = kPasswordHashBytes);

// Compares without leaking where the first difference is.
bool equal_constant_time(const Bytes& a, const Bytes& b);

std::string base64url(const Bytes& bytes);
std::string hex(const Bytes& bytes);
// SHA-256 of the text, as lower-case hex. Tokens and guest keys are stored
// only as this digest.
std::string sha256_hex(std::string_view text);

// A fresh session token (32 random bytes, base64url); empty when the secure
// source failed.
std::string new_token();
// True for text of the shape new_token() makes.
bool is_token_shape(std::string_view text);
// True for 64 hexadecimal characters (either case).
bool is_guest_key_shape(std::string_view text);

// A fresh account id: "acc-" and 32 hexadecimal digits; empty on failure.
std::string new_account_id();

}  // namespace vg::service
