// The tutorial progress file (sectioned key-value text), over whatever it holds.
#include <fstream>

#include "fuzz_common.h"
#include "shell/tutorial_progress.h"

using namespace vg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  const auto path = fuzz::scratch_dir() / TutorialProgress::FILE_NAME;
  // Truncation matters because the directory is not cleared here: without it, a shorter input
  // would keep the tail of the last file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << fuzz::text_of(data, size);
  TutorialProgress progress(path.string());
  for (const auto& [identity, entry] : progress.records()) {
    progress.should_offer(identity);
    progress.is_completed(identity);
  }
  // A fixed identity exercises these calls even when the file gave no records.
  progress.should_offer("guest:fuzz");
  progress.record("guest:fuzz", true);
  return 0;
}
