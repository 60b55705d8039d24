// The per-user folder of the browser build lives in IndexedDB (Emscripten's
// IDBFS, mounted and restored by the page before the game starts). Every
// durable write ends with fsync or fdatasync; here those calls also copy the
// folder to IndexedDB, so what the game calls durable survives a reload.
// Copies are chained: one runs at a time, and a write during a copy starts
// another one after it.
#include <emscripten/emscripten.h>

extern "C" {

EM_JS(void, vg_browser_schedule_flush, (), {
  if (typeof VorngladeStorage !== 'undefined') VorngladeStorage.flush();
});

int fsync(int) {
  vg_browser_schedule_flush();
  return 0;
}

int fdatasync(int) {
  vg_browser_schedule_flush();
  return 0;
}

}  // extern "C"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// The secure random source: the page's crypto.getRandomValues, through the C
// library's getentropy (at most 256 bytes a call).
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned) {
  auto* p = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < length) {
    const size_t step = std::min<size_t>(256, length - done);
    if (getentropy(p + done, step) != 0) {
      if (done > 0) break;
      errno = EIO;
      return -1;
    }
    done += step;
  }
  return static_cast<ssize_t>(done);
}
