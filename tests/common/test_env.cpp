// Linked into every test binary: tests run headless and find the build's resources.
#include <cstdlib>

namespace {
struct HeadlessEnvironment {
  HeadlessEnvironment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("VORNGLADE_RESOURCES", VG_RESOURCE_DIR, 0);
  }
} headless_environment;
}  // namespace
