// The hero-class table.
#include "fuzz_common.h"
#include "run/vorn_class_registry.h"

using namespace vg;

// The lookups run whether or not the text loaded, with kinds starting below zero, and their
// results are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  VornClassRegistry::load_text(fuzz::text_of(data, size), "fuzz");
  for (int kind = -1; kind <= 2; ++kind) VornClassRegistry::hero_by_kind(kind);
  return 0;
}
