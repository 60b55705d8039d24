/*
 * Hands jobs from calling threads to one worker through a queue guarded by mutex_. Submitting
 * takes a ticket and wakes the worker; run() moves the front job out, saves it with the lock
 * released, then records the result and signals done_. Tickets are queued in rising order, so
 * finished_ticket_ alone tells a waiter whether its job, or a later one, is over.
 */
#include "platform/storage/atomic_file_writer.h"

#include <utility>

namespace vg {

// thread_ is declared last in the class, so the lock, queue and flags exist before run() starts
// using them.
AtomicFileWriter::AtomicFileWriter(AtomicFile& file, AfterCommit after_commit)
    : file_(file), after_commit_(std::move(after_commit)), thread_([this] { run(); }) {}

AtomicFileWriter::~AtomicFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::uint64_t AtomicFileWriter::submit(std::string text, std::uint64_t tag) {
  return submit(std::make_shared<const std::string>(std::move(text)), tag);
}

std::uint64_t AtomicFileWriter::submit(std::shared_ptr<const std::string> text, std::uint64_t tag) {
  std::uint64_t ticket;
  {
    std::lock_guard lock(mutex_);
    ticket = next_ticket_++;
    // Waiting jobs that never ran are replaced: the new text holds all of them.
    waiting_.clear();
    // A null text becomes an empty string, since run() takes a job without text for a produced
    // one.
    waiting_.push_back(Job{ticket, tag, text ? std::move(text) : std::make_shared<const std::string>(), {}});
  }
  wake_.notify_one();
  return ticket;
}

std::uint64_t AtomicFileWriter::submit_produced(Producer produce, std::uint64_t tag) {
  std::uint64_t ticket;
  {
    std::lock_guard lock(mutex_);
    ticket = next_ticket_++;
    // A waiting complete save is kept: what it holds may be in no later job.
    if (!waiting_.empty() && !waiting_.back().text) waiting_.pop_back();
    // With complete job 4 and produced job 5 waiting, ticket 6 drops 5 and leaves 4, 6.
    waiting_.push_back(Job{ticket, tag, nullptr, std::move(produce)});
  }
  wake_.notify_one();
  return ticket;
}

std::deque<AtomicFileWriter::Result> AtomicFileWriter::wait(std::uint64_t ticket) {
  std::unique_lock lock(mutex_);
  // A replaced ticket never finishes itself: if 4 replaced 3, a waiter on 3 wakes when
  // finished_ticket_ goes from 2 to 4.
  done_.wait(lock, [&] { return finished_ticket_ >= ticket; });
  return std::exchange(results_, {});
}

std::deque<AtomicFileWriter::Result> AtomicFileWriter::take_results() {
  std::lock_guard lock(mutex_);
  return std::exchange(results_, {});
}

void AtomicFileWriter::wait_idle() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return !running_ && waiting_.empty(); });
}

bool AtomicFileWriter::idle() const {
  std::lock_guard lock(mutex_);
  return !running_ && waiting_.empty();
}

bool AtomicFileWriter::complete_save_waiting() const {
  std::lock_guard lock(mutex_);
  for (const auto& job : waiting_)
    if (job.text) return true;
  return false;
}

void AtomicFileWriter::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
    if (waiting_.empty()) {
      if (stop_) return;
      continue;
    }
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    // Set before the lock is released: the job has already left waiting_, so idle() would
    // otherwise answer true during the save.
    running_ = true;
    lock.unlock();

    Result result;
    result.ticket = job.ticket;
    result.tag = job.tag;
    result.produced = !job.text;
    bool wrote = true;
    if (job.text) {
      result.committed = file_.save(*job.text, true);
    } else {
      Produced made = job.produce ? job.produce() : Produced{false, {}, "nothing to write"};
      wrote = made.ok;
      if (made.ok) result.committed = file_.save(made.text, true);
      else result.error = made.error;
    }
    // When the producer failed no save ran, and the file's messages still belong to an earlier
    // one.
    if (wrote) {
      result.error = file_.last_error();
      result.warning = file_.last_warning();
      result.set_aside = file_.last_set_aside().string();
    }
    if (result.committed && result.warning.empty() && after_commit_) result.after_commit_error = after_commit_(job.tag);

    lock.lock();
    running_ = false;
    finished_ticket_ = job.ticket;
    results_.push_back(std::move(result));
    done_.notify_all();
  }
}

}  // namespace vg
