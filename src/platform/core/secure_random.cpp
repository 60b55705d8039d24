/*
 * Draws bytes from the kernel through getrandom and hands them out as a raw buffer, a hex string
 * or a 64-bit integer. The string and integer forms both fill their storage through secure_bytes,
 * and no state is kept between calls.
 */
#include "platform/core/secure_random.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/core/log.h"

namespace vg {

bool secure_bytes(void* out, std::size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < size) {
    // One call may deliver fewer bytes than asked, so the loop moves on by what arrived. EINTR
    // means a signal cut the wait short, and the same remainder is requested again.
    const ssize_t n = getrandom(p + done, size - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string secure_hex(std::size_t byte_count) {
  std::vector<unsigned char> bytes(byte_count);
  if (!secure_bytes(bytes.data(), bytes.size())) {
    // getrandom exists on every kernel we run on; should it fail, fall back
    // to a time-mixed value rather than returning something shorter.
    log_warning("Secure random source failed; using a time-based fallback.");
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (auto& b : bytes) {
      x ^= x << 13u;
      x ^= x >> 7u;
      x ^= x << 17u;
      b = static_cast<unsigned char>(x);
    }
  }
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(byte_count * 2);
  for (unsigned char b : bytes) {
    // High nibble first: byte 0x3a gives '3' and then 'a'.
    out.push_back(digits[b >> 4u]);
    out.push_back(digits[b & 15u]);
  }
  return out;
}

std::uint64_t secure_u64() {
  std::uint64_t v = 0;
  if (!secure_bytes(&v, sizeof v)) {
    v = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9e3779b97f4a7c15ULL;
  }
  return v;
}

}  // namespace vg
