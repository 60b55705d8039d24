#pragma once
// Frees large records away from the frame. A list of a few thousand rows
// is a few hundred thousand small allocations; freeing it on the main
// thread cost the frame after it was replaced tens of milliseconds. A
// record handed here is owned by nobody else, so one worker thread can
// take it apart while the game goes on; the destructor waits for the rest.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/core/record.h"

namespace vg {

class RecordRelease {
 public:
  RecordRelease();
  ~RecordRelease();
  RecordRelease(const RecordRelease&) = delete;
  RecordRelease& operator=(const RecordRelease&) = delete;

  // Takes the record (left null) and frees it on the worker.
  void release(Record&& record);
  // Blocks until everything handed over is freed (tests, benchmarks).
  void drain();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::deque<Record> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace vg
