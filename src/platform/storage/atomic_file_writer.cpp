#include "platform/storage/atomic_file_writer.h"

#include <utility>

namespace vg {

AtomicFileWriter::AtomicFileWriter(AtomicFile& file) : file_(file), thread_([this] { run(); }) {}

AtomicFileWriter::~AtomicFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::uint64_t AtomicFileWriter::submit(std::string text, std::uint64_t tag) {
  std::uint64_t ticket;
  {
    std::lock_guard lock(mutex_);
    ticket = next_ticket_++;
    // A waiting job that never ran is replaced: the new text holds all of it.
    waiting_ = Job{ticket, tag, std::move(text)};
  }
  wake_.notify_one();
  return ticket;
}

std::deque<AtomicFileWriter::Result> AtomicFileWriter::wait(std::uint64_t ticket) {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return finished_ticket_ >= ticket; });
  return std::exchange(results_, {});
}

std::deque<AtomicFileWriter::Result> AtomicFileWriter::take_results() {
  std::lock_guard lock(mutex_);
  return std::exchange(results_, {});
}

void AtomicFileWriter::wait_idle() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return !running_ && !waiting_; });
}

bool AtomicFileWriter::idle() const {
  std::lock_guard lock(mutex_);
  return !running_ && !waiting_;
}

void AtomicFileWriter::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || waiting_.has_value(); });
    if (!waiting_) {
      if (stop_) return;
      continue;
    }
    Job job = std::move(*waiting_);
    waiting_.reset();
    running_ = true;
    lock.unlock();

    Result result;
    result.ticket = job.ticket;
    result.tag = job.tag;
    result.committed = file_.save(job.text, true);
    result.error = file_.last_error();
    result.warning = file_.last_warning();
    result.set_aside = file_.last_set_aside().string();

    lock.lock();
    running_ = false;
    finished_ticket_ = job.ticket;
    results_.push_back(std::move(result));
    done_.notify_all();
  }
}

}  // namespace vg
