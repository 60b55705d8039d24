// The profile loader: the input lands in one of the profile's files (chosen by
// its first byte), then the store loads, cleans, runs a few operations and saves.
#include <fstream>

#include "fuzz_common.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_catalog.h"
#include "platform/core/clock.h"

using namespace vg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  static const bool catalogue = VornItemCatalog::load(VG_SOURCE_DIR);
  (void)catalogue;
  static ScriptedClock clock;
  const auto& dir = fuzz::scratch_dir();
  fuzz::clear_dir(dir);
  if (size == 0) return 0;

  static const char* const SUFFIXES[] = {"", ".bak", ".tmp", ".wal"};
  const std::size_t which = data[0] % 4;
  const auto main = dir / ProfileStore::PROFILE_FILE;
  std::ofstream(main.string() + SUFFIXES[which], std::ios::binary | std::ios::trunc)
      << fuzz::text_of(data + 1, size - 1);
  if (which == 3)  // a write-ahead file needs a profile beside it
    std::ofstream(main, std::ios::binary | std::ios::trunc) << "{\"device_id\":\"" << std::string(32, 'a') << "\"}";

  ProfileStore store(clock, dir, [] { return std::string("0123456789abcdef0123456789abcdef"); });
  store.load();
  store.add_gold(7);
  store.record_run({{3, 12.5}}, 61.0, 4, true);
  store.complete_dungeon(1);
  const Record inventory = store.inventory();
  if (!inventory.empty() && inventory[0].is_object()) {
    const std::string id = inventory[0].value("id", "");
    store.equip_item(id, 0);
    store.get_gear_sale_preview(id);
  }
  store.equipped_items_for_hero(0);
  store.unlocked_dungeon();
  store.economy_owner();
  store.checkpoint_summary("fuzz-match");
  store.save();
  store.wait_for_writes();
  return 0;
}
