// The browser build's AtomicFileWriter: the page has no threads, so a save
// runs at once on the caller's thread (the in-memory file system is fast) and
// its result waits for take_results() as a background save's would.
#include "platform/storage/atomic_file_writer.h"

#include <utility>

namespace vg {

AtomicFileWriter::AtomicFileWriter(AtomicFile& file, AfterCommit after_commit)
    : file_(file), after_commit_(std::move(after_commit)) {}

// Nothing waits at the end: every save ran when it was submitted.
AtomicFileWriter::~AtomicFileWriter() {
  stop_ = true;
  run();
}

std::uint64_t AtomicFileWriter::submit(std::string text, std::uint64_t tag) {
  return submit(std::make_shared<const std::string>(std::move(text)), tag);
}

std::uint64_t AtomicFileWriter::submit(std::shared_ptr<const std::string> text, std::uint64_t tag) {
  const std::uint64_t ticket = next_ticket_++;
  waiting_.clear();
  waiting_.push_back(Job{ticket, tag, text ? std::move(text) : std::make_shared<const std::string>(), {}});
  run();
  return ticket;
}

std::uint64_t AtomicFileWriter::submit_produced(Producer produce, std::uint64_t tag) {
  const std::uint64_t ticket = next_ticket_++;
  waiting_.push_back(Job{ticket, tag, nullptr, std::move(produce)});
  run();
  return ticket;
}

std::deque<AtomicFileWriter::Result> AtomicFileWriter::wait(std::uint64_t) {
  run();
  return std::exchange(results_, {});
}

std::deque<AtomicFileWriter::Result> AtomicFileWriter::take_results() { return std::exchange(results_, {}); }

void AtomicFileWriter::wait_idle() { run(); }

bool AtomicFileWriter::idle() const { return !running_ && waiting_.empty(); }

bool AtomicFileWriter::complete_save_waiting() const {
  for (const auto& job : waiting_)
    if (job.text) return true;
  return false;
}

// Runs every waiting job in order.
void AtomicFileWriter::run() {
  if (running_) return;  // a producer that saves again lands in the queue
  running_ = true;
  while (!waiting_.empty()) {
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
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
    if (wrote) {
      result.error = file_.last_error();
      result.warning = file_.last_warning();
      result.set_aside = file_.last_set_aside().string();
    }
    if (result.committed && result.warning.empty() && after_commit_) result.after_commit_error = after_commit_(job.tag);
    finished_ticket_ = job.ticket;
    results_.push_back(std::move(result));
  }
  running_ = false;
}

}  // namespace vg
