#pragma once
// A hint to load memory that a loop will read a few steps later, for walks
// over many objects scattered in memory (scene nodes, enemies). No effect on
// results; nothing where the compiler offers no hint.

namespace vg {

inline void prefetch_read(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p, 0, 3);
#else
  (void)p;
#endif
}

inline void prefetch_write(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p, 1, 3);
#else
  (void)p;
#endif
}

}  // namespace vg
