#pragma once
// Counts heap allocations while `counting` is set, by replacing the global
// operator new. Include this header in exactly one source file of a test binary.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
bool counting = false;
std::size_t allocations = 0;
// Every replaced delete frees through this, out of line: GCC 12 otherwise
// takes the replaced new and delete for a mismatched pair and warns.
[[gnu::noinline]] void counted_free(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
// The standard library's temporary buffers use the nothrow forms and free
// through the plain delete above, so those must come from malloc as well.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return ::operator new(size, std::nothrow); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }
