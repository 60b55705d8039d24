// The gear catalogue: a fuzzed catalogue, then items made from it and checked against it.
#include "fuzz_common.h"
#include "loot/vorn_item_catalog.h"
#include "loot/vorn_item_factory.h"

using namespace vg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  // Read from the source tree once per process and kept as a copy, so each input installs its own
  // gear table beside the same hero classes.
  static const Record heroes = [] {
    VornItemCatalog::load(VG_SOURCE_DIR);
    return VornItemCatalog::tables().hero_classes;
  }();
  auto gear = parse_object(fuzz::text_of(data, size));
  if (!gear) return 0;
  VornItemCatalog::install(*gear, heroes);
  VornItemCatalog::usable();
  VornItemFactory factory(static_cast<std::int64_t>(size));
  // Copied before the loop, so the iteration does not depend on the catalogue's own storage.
  const Record sources = VornItemCatalog::sources();
  for (auto it = sources.begin(); it != sources.end(); ++it) {
    for (std::int64_t tier : {1, 3, 5}) {
      const Record item = factory.generate_item_for_source(it.key(), tier, "boss");
      // The results of the checks are dropped: a fuzzed catalogue may well give items that fail
      // them, and that is no finding.
      VornItemFactory::validate_item(item);
      VornItemFactory::affixes_within_catalogue(item);
      factory.roll_shared_drops(it.key(), tier, "elite", 1.5, 0.5);
      factory.roll_personal_item_drops(it.key(), tier, "normal", 2.0);
    }
  }
  return 0;
}
