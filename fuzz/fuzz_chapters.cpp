// The chapter table loader and every reader of a loaded row.
#include "fuzz_common.h"
#include "run/expedition_chapters.h"

using namespace vg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  ExpeditionChapters::load_text(fuzz::text_of(data, size), "fuzz");
  for (int chapter = -1; chapter <= ExpeditionChapters::COUNT; ++chapter) {
    ExpeditionChapters::definition(chapter);
    ExpeditionChapters::duration(chapter);
    ExpeditionChapters::boss_health(chapter);
  }
  return 0;
}
