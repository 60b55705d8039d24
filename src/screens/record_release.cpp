#include "screens/record_release.h"

#include <utility>

namespace vg {

// A browser build without threads frees on the spot: a std::thread there
// would end the program at its construction.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool HAVE_THREADS = false;
#else
constexpr bool HAVE_THREADS = true;
#endif

RecordRelease::RecordRelease() {
  if (HAVE_THREADS) worker_ = std::thread([this] { run(); });
}

RecordRelease::~RecordRelease() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void RecordRelease::release(Record&& record) {
  Record taken = std::move(record);
  record = Record();
  if (!worker_.joinable()) return;  // `taken` is freed here
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(taken));
  }
  work_.notify_one();
}

void RecordRelease::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void RecordRelease::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty() && stopping_) return;
    Record doomed = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    doomed = Record();  // the freeing, outside the lock
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace vg
