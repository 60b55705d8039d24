#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vg {

// Bytes from the operating system's secure source, as lower-case hex
// (secure_hex(16) gives 32 digits). Never seeded, never repeatable.
std::string secure_hex(std::size_t byte_count);
std::uint64_t secure_u64();
// Fills the buffer; false when the source failed (the buffer is then unusable).
bool secure_bytes(void* out, std::size_t size);

}  // namespace vg
