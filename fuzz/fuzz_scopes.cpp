// The ability scope file.
#include "abilities/ability_scopes.h"
#include "fuzz_common.h"

using namespace vg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  // The result is dropped, so a run fails only if parsing itself breaks.
  AbilityScopes::parse(fuzz::text_of(data, size));
  return 0;
}
