// The settings loader, over whatever the settings file holds.
#include <fstream>

#include "fuzz_common.h"
#include "settings/settings_store.h"

using namespace vg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  const auto path = fuzz::scratch_dir() / SettingsStore::FILE_NAME;
  // The temporary stream closes at the end of this statement, so the whole text is in the file
  // before the store opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << fuzz::text_of(data, size);
  SettingsStore store(path.string(), [](const std::string&, const std::string&) { return true; });
  store.master_volume();
  store.music_volume();
  store.sfx_volume();
  store.render_quality();
  store.show_performance_monitor();
  // Changes come after the reads, so they start from whatever the file produced.
  store.set_music_volume(0.5);
  store.toggle_performance_monitor();
  return 0;
}
