#include "screens/record_release.h"

#include <utility>

namespace vg {

RecordRelease::RecordRelease() : worker_([this] { run(); }) {}

RecordRelease::~RecordRelease() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  worker_.join();
}

void RecordRelease::release(Record&& record) {
  Record taken = std::move(record);
  record = Record();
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
